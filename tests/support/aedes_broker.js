// A second MQTT broker for the tests, written by others: aedes (MQTT 3.1.1 only),
// on 127.0.0.1 at the port of argv[2]. Subscriptions and publishes below the
// topic of argv[3] are refused, as an access list of the broker's would.
//
//   node aedes_broker.js PORT DENIED_TOPIC
'use strict'

const aedes = require('aedes')()
const net = require('net')

const port = Number(process.argv[2])
const denied = process.argv[3] + '/'

// No subscription (null) is a refusal in the SUBACK (0x80); an error would end the connection.
aedes.authorizeSubscribe = (client, sub, done) => done(null, sub.topic.startsWith(denied) ? null : sub)
// Under MQTT 3.1.1 aedes ends the connection of a client whose publish it refuses.
aedes.authorizePublish = (client, packet, done) => {
  if (packet.topic.startsWith(denied)) return done(new Error('refused'))
  done(null)
}

const server = net.createServer(aedes.handle)
server.listen(port, '127.0.0.1', () => console.log('listening on ' + port))
process.on('SIGTERM', () => process.exit(0))

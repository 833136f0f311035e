import socket, time
s = socket.create_connection(("127.0.0.1", 21977))
cid=b"ka-id"
var = b"\x00\x04MQTT\x05\x02\x00\x02\x00"  # keepalive 2
body = var + len(cid).to_bytes(2,"big") + cid
s.sendall(bytes([0x10, len(body)]) + body)
print("connack", s.recv(100).hex())
s.settimeout(6)
t=time.time()
print("got", s.recv(100).hex(), time.time()-t)

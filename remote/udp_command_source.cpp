#include "remote/udp_command_source.h"

#include <utility>

#include "remote/allow_list_entry.h"

UdpCommandSource::UdpCommandSource(int32_t port, const AllowEntry& allow, CommandSink sink,
                                   ReportSink report)
    // report is copied, not moved: the allow list reports through it in the
    // same call, and the arguments' order is not fixed.
    : receiver_(static_cast<uint16_t>(port & 0xFFFF), AllowListOf(allow, report), std::move(sink),
                report) {}

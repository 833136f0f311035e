#pragma once
// Where a line for the operator goes: a port that cannot be bound, a profile
// entry or file that cannot be read, a broker that is down. One line, without
// its line end; it may be called on any thread. The program sends every line
// to standard error.

#include <functional>
#include <string>

using ReportSink = std::function<void(const std::string& line)>;

// Writes line and a line end to standard error.
void ReportToStandardError(const std::string& line);

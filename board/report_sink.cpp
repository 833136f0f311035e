/*
 * Sends the line to std::cerr, which flushes by itself after output.
 */
#include "board/report_sink.h"

#include <iostream>

void ReportToStandardError(const std::string& line) { std::cerr << line << '\n'; }

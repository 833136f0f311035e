#pragma once
// The control page: one HTML file, its script and its style, served by the
// board itself; nothing is fetched from anywhere else.

#include <string>

const std::string& PageHtml();
const std::string& PageScript();
const std::string& PageStyle();

#pragma once
// The control page's part for notifications and the playlist: its HTML (within
// the page's), its script (served as /signage.js) and its style (within the
// page's stylesheet).

#include <string>

const std::string& SignageHtml();
const std::string& SignageScript();
const std::string& SignageStyle();

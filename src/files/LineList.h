#pragma once

#include <string>
#include <vector>

// A line list: an ordered list of strings without line-break characters, the form in which
// texts pass between memos, the record kinds and the XML tree.
using TLineList = std::vector<std::string>;

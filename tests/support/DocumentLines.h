#pragma once

// A document file as lines, as the program reads it: SplitLines of ReadFileBytes, which throws
// when the file cannot be read. For tests and harnesses that compare or reopen saved documents.

#include "files/SafeFile.h"

#include <string>

inline TLineList ReadDocumentLines(const std::string& path) {
    return SplitLines(ReadFileBytes(path));
}

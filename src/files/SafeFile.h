#pragma once

// A document file as lines: read with line ends CR LF, CR or LF, written with CR LF after every
// line. A document without routes is a file of zero bytes. Writing any file, lines or bytes,
// replaces it only once the new content is complete.

#include "files/LineList.h"

#include <string>
#include <string_view>

// Splits file bytes at CR LF, CR or LF; a line break at the very end starts no further line.
TLineList SplitLines(std::string_view bytes);

// The file bytes of lines: each line followed by CR LF.
std::string JoinLines(const TLineList& lines);

// Reads a file's bytes in one go, into a string of the file's size. Throws std::runtime_error
// with a German message when it cannot be read.
std::string ReadFileBytes(const std::string& path);

// Writes lines to a file, each followed by CR LF. Throws std::runtime_error with a German
// message when it cannot be written.
void WriteDocumentLines(const std::string& path, const TLineList& lines);

// Writes bytes to a file (a picture, for instance) by the same safe save as a document: a
// temporary file beside the target that is renamed over it once complete. Throws
// std::runtime_error with the same German message naming the file and the reason; the target
// is then as it was.
void WriteFileBytes(const std::string& path, std::string_view bytes);

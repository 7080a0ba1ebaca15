#pragma once

// A document file as lines: read with line ends CR LF, CR or LF, written with CR LF after every
// line. A document without routes is a file of zero bytes. Writing any file, lines or bytes,
// replaces it only once the new content is complete.

#include "files/LineList.h"

#include <cstddef>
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

// Writes bytes to a file (a saved document's bytes, a picture) by the safe save: a temporary
// file beside the target, flushed to the disk and renamed over it once complete. Throws
// std::runtime_error with the same German message naming the file and the reason; the target
// is then as it was.
void WriteFileBytes(const std::string& path, std::string_view bytes);

// Tells the system that a large block of memory about to be written through is better served in
// large pages (2 MiB): on a virtual machine a fresh page costs about as much to hand out whatever
// its size, and a file of tens of megabytes would otherwise take thousands of them. Only whole
// large pages inside the block are concerned; the block's content and validity do not change.
// The buffers that hold a whole file use it: the bytes read (ReadFileBytes), the bytes written
// (XML::SerializeBytes).
void AdviseLargePages(void* begin, std::size_t size);

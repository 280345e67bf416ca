// The last part of a path, for messages that name a file.
#pragma once

// The text after the last "/" or "\" of path; the whole path when it has no separator, or when its
// only separator is its first character. Points into path; null for null.
const char* qdBaseName(const char* path);

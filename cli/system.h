// What the systems that the tool runs on do differently, behind one face.
#ifndef ENTROPY_SYSTEM_H
#define ENTROPY_SYSTEM_H

#include <cstdio>
#include <string_view>

// Makes standard output and standard error carry the tool's bytes as they
// are, and a message leave in one piece.
void prepare_standard_streams();

// Writes text, in UTF-8, to stream: a console is given its characters,
// anything else its bytes. False if it could not be written.
bool write_text(std::FILE *stream, std::string_view text);

#endif

// File names and other user text as the report writes them where a
// terminal may show them: the text form, the CSV forms, the messages on
// standard error and the picture's title.
#pragma once

#include <string>
#include <string_view>

// `t` with every byte that could act on a terminal, or that is not valid
// UTF-8, written as a visible escape:
//   \a \b \t \n \v \f \r   for those controls;
//   \xHH (two lowercase hex digits)   for every other control byte (C0,
//       DEL), each byte of a C1 control (U+0080..U+009F, "\xc2\x9b"), and
//       each byte outside a well-formed UTF-8 sequence;
//   \xHH for each byte of a bidirectional control (U+202A..U+202E,
//       U+2066..U+2069), which would reorder the rest of the line;
//   \\   for a backslash, so that the form reads back one way.
// Everything else, accented letters included, is left as it is.
std::string echappe(std::string_view t);

// A JSON text (valid UTF-8) with the C1 controls and the bidirectional
// controls in its strings written as \u escapes: the same characters for
// a JSON reader, nothing a terminal obeys for a person reading it.
std::string echappe_json(std::string_view json);

#pragma once
// File-type filters of the string table ("Name|*.a;*.b|Other|*.c||") in the form a file dialog
// takes ("Name (*.a *.b);;Other (*.c)").
#include <string>
#include <string_view>

namespace ravelo {

// Pairs of name and pattern list; a name that already ends in "(...)" loses that part, so the
// patterns stand once. A pair without patterns, and anything after the closing "||", is left
// out.
std::string FileDialogFilter(std::string_view pipeFilter);

} // namespace ravelo

/*
 * Splits the filter at its bars into fields, takes them two by two as name and pattern list, and
 * writes each pair in the form Qt file dialogs use. The fields are views into the argument; only
 * the result is a new string.
 */
#include "urlbar/FileDialogFilter.h"

#include <vector>

namespace ravelo {

namespace {

std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t'))
        s.remove_suffix(1);
    return s;
}

} // namespace

std::string FileDialogFilter(std::string_view pipeFilter) {
    // The list ends at an empty field ("||").
    std::vector<std::string_view> fields;
    std::size_t start = 0;
    // The bound includes the size itself: after a single closing bar, start equals the size, the
    // field is empty and the loop ends.
    while (start <= pipeFilter.size()) {
        const std::size_t bar = pipeFilter.find('|', start);
        const std::string_view field = pipeFilter.substr(
            start, bar == std::string_view::npos ? std::string_view::npos : bar - start);
        if (field.empty()) break;
        fields.push_back(field);
        if (bar == std::string_view::npos) break;
        start = bar + 1;
    }
    std::string out;
    // A last name without a pattern field is dropped.
    for (std::size_t i = 0; i + 1 < fields.size(); i += 2) {
        std::string_view name = Trim(fields[i]);
        if (!name.empty() && name.back() == ')') {
            // Searching from the end removes only the last bracket: "Text (old) (*.txt)" becomes
            // "Text (old)".
            const std::size_t open = name.rfind('(');
            if (open != std::string_view::npos) name = Trim(name.substr(0, open));
        }
        std::string patterns;
        std::string_view rest = fields[i + 1];
        while (!rest.empty()) {
            const std::size_t semi = rest.find(';');
            const std::string_view one = Trim(rest.substr(0, semi));
            if (!one.empty()) {
                if (!patterns.empty()) patterns += ' ';
                patterns += one;
            }
            if (semi == std::string_view::npos) break;
            rest.remove_prefix(semi + 1);
        }
        if (patterns.empty()) continue;
        if (!out.empty()) out += ";;";
        out += std::string(name) + " (" + patterns + ")";
    }
    return out;
}

} // namespace ravelo

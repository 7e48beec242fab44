/*
 * Turns a text message sent by a page's script into a checked call, then decides whether that
 * call's arguments can be used and whether its caller may run commands. ParseCall reads the JSON
 * array through Reader and fills a Call; the argument functions then each take that Call, or one
 * argument of it, and narrow it to typed values. MayRunCommands works separately from facts about
 * the caller, turning URLs into paths and testing where the resolved files lie. Refusals are
 * answered with nullopt or false rather than exceptions or partial results. Apart from
 * OfferedProxies, which collects offers in two lists, no state is kept between calls.
 */
#include "view/ExternalCalls.h"

#include <algorithm>
#include <charconv>
#include <system_error>

#include "app/Commands.h"
#include "base/AsciiText.h"

namespace ravelo::external {

namespace fs = std::filesystem;

Method MethodOfName(std::string_view name) {
    if (EqualNoCase(name, "addFavorite")) return Method::AddFavorite;
    if (name == "addProxy") return Method::AddProxy;
    if (name == "rvExec") return Method::RvExec;
    if (name == "rvIsAdContent") return Method::RvIsAdContent;
    return Method::None;
}

namespace {

// Writes one code point in one to four bytes, six bits in each byte after the lead: 0x20AC becomes
// E2 82 AC. It checks nothing itself, so the caller must keep out surrogates and values above
// 0x10FFFF; String does this before calling.
void AppendUtf8(std::string& out, unsigned cp) {
    if (cp < 0x80) {
        out += char(cp);
    } else if (cp < 0x800) {
        out += char(0xC0 | (cp >> 6));
        out += char(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += char(0xE0 | (cp >> 12));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    } else {
        out += char(0xF0 | (cp >> 18));
        out += char(0x80 | ((cp >> 12) & 0x3F));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    }
}

// Walks the text one sequence at a time: the lead byte gives the number of continuation bytes, and
// the decoded value is then checked against its length. C0, C1 and F5 to FF are refused as lead
// bytes, because they could begin only overlong or out-of-range forms. An empty text is valid.
bool ValidUtf8(std::string_view s) {
    std::size_t i = 0;
    while (i < s.size()) {
        const auto c = static_cast<unsigned char>(s[i]);
        int extra = 0;
        unsigned cp = 0;
        if (c < 0x80) {
            ++i;
            continue;
        } else if (c >= 0xC2 && c <= 0xDF) {
            extra = 1, cp = c & 0x1F;
        } else if (c >= 0xE0 && c <= 0xEF) {
            extra = 2, cp = c & 0x0F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            extra = 3, cp = c & 0x07;
        } else {
            return false;
        }
        for (int k = 1; k <= extra; ++k) {
            if (i + k >= s.size()) return false;
            const auto cc = static_cast<unsigned char>(s[i + k]);
            if ((cc & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (cc & 0x3F);
        }
        // Refuses values written longer than needed, surrogates and values past the end of
        // Unicode. E0 80 80, for example, has the right byte pattern but decodes to 0, which is
        // below 0x800. Two-byte forms need no test here, since a lead byte of C2 or more already
        // gives at least 0x80.
        if ((extra == 2 && (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF))) ||
            (extra == 3 && (cp < 0x10000 || cp > 0x10FFFF)))
            return false;
        i += extra + 1;
    }
    return true;
}

// A JSON reader for exactly one array of strings and nulls.
class Reader {
  public:
    explicit Reader(std::string_view text) : s_(text) {}

    // Reads the whole text as one array; anything but blanks after the closing bracket makes it
    // fail. Numbers, objects and nested arrays are refused because an element that is not null
    // must get through String.
    std::optional<std::vector<std::optional<std::string>>> Array() {
        std::vector<std::optional<std::string>> items;
        Blanks();
        if (!Take('[')) return std::nullopt;
        Blanks();
        // The empty array has to be accepted here, because the loop below demands an element after
        // each "[" or ",". That is also why a trailing comma, as in ["a",], is refused.
        if (Take(']')) return End() ? std::optional(items) : std::nullopt;
        for (;;) {
            Blanks();
            // Four characters are enough to recognise null: in "nullx" the x is left over and
            // fails the test for "]" or "," below.
            if (s_.substr(i_, 4) == "null") {
                i_ += 4;
                items.emplace_back(std::nullopt);
            } else {
                auto text = String();
                if (!text) return std::nullopt;
                items.emplace_back(std::move(*text));
            }
            Blanks();
            if (Take(']')) break;
            if (!Take(',')) return std::nullopt;
        }
        return End() ? std::optional(items) : std::nullopt;
    }

  private:
    bool Take(char c) {
        if (i_ < s_.size() && s_[i_] == c) {
            ++i_;
            return true;
        }
        return false;
    }
    void Blanks() {
        while (i_ < s_.size() &&
               (s_[i_] == ' ' || s_[i_] == '\t' || s_[i_] == '\n' || s_[i_] == '\r'))
            ++i_;
    }
    bool End() {
        Blanks();
        return i_ == s_.size();
    }
    // Reads exactly four hex digits in either case and moves past them. After a bad digit the
    // position is left in the middle, which does no harm because a failure ends the whole parse.
    std::optional<unsigned> Hex4() {
        if (i_ + 4 > s_.size()) return std::nullopt;
        unsigned v = 0;
        for (int k = 0; k < 4; ++k) {
            const char c = s_[i_++];
            v <<= 4;
            if (c >= '0' && c <= '9')
                v |= unsigned(c - '0');
            else if (c >= 'a' && c <= 'f')
                v |= unsigned(c - 'a' + 10);
            else if (c >= 'A' && c <= 'F')
                v |= unsigned(c - 'A' + 10);
            else
                return std::nullopt;
        }
        return v;
    }
    std::optional<std::string> String() {
        if (!Take('"')) return std::nullopt;
        std::string out;
        while (i_ < s_.size()) {
            const char c = s_[i_++];
            if (c == '"') {
                // Bytes that were not escaped are copied as they came, so the finished text is
                // checked once here. Without this a Call could carry text that is not UTF-8.
                if (!ValidUtf8(out)) return std::nullopt;
                return out;
            }
            // JSON allows control characters in a string only in escaped form, so a raw line break
            // or tab ends the parse.
            if (static_cast<unsigned char>(c) < 0x20) return std::nullopt;
            if (c != '\\') {
                out += c;
                continue;
            }
            if (i_ >= s_.size()) return std::nullopt;
            const char e = s_[i_++];
            switch (e) {
            case '"':
                out += '"';
                break;
            case '\\':
                out += '\\';
                break;
            case '/':
                out += '/';
                break;
            case 'b':
                out += '\b';
                break;
            case 'f':
                out += '\f';
                break;
            case 'n':
                out += '\n';
                break;
            case 'r':
                out += '\r';
                break;
            case 't':
                out += '\t';
                break;
            case 'u': {
                auto unit = Hex4();
                if (!unit) return std::nullopt;
                unsigned cp = *unit;
                if (cp >= 0xD800 && cp <= 0xDBFF) {
                    // A lone half of a pair cannot be written as UTF-8: the message is refused.
                    if (!(Take('\\') && Take('u'))) return std::nullopt;
                    auto low = Hex4();
                    if (!low || *low < 0xDC00 || *low > 0xDFFF) return std::nullopt;
                    // Each half of the pair brings ten bits. For D83D DE00 this is 0x10000 + (0x3D
                    // << 10) + 0x200 = 0x1F600.
                    cp = 0x10000 + ((cp - 0xD800) << 10) + (*low - 0xDC00);
                } else if (cp >= 0xDC00 && cp <= 0xDFFF) {
                    return std::nullopt;
                }
                AppendUtf8(out, cp);
                break;
            }
            default:
                return std::nullopt;
            }
        }
        return std::nullopt; // no closing quote
    }

    std::string_view s_;
    std::size_t i_ = 0;
};

// Reads a decimal number with spaces or tabs around it. from_chars takes a minus sign but no plus
// sign, and the test that it stopped at the end refuses "12x" and "1.5".
std::optional<long long> Integer(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    // At most 18 characters are left after trimming, and a number of 18 digits fits in a long
    // long, so overflow cannot occur.
    if (text.empty() || text.size() > 18) return std::nullopt;
    long long value = 0;
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value);
    if (ec != std::errc() || ptr != end) return std::nullopt;
    return value;
}

// The comparison is made on unsigned values; with a signed char, the bytes of UTF-8 letters
// outside ASCII would be negative and count as control characters.
bool HasControl(std::string_view s) {
    return std::any_of(s.begin(), s.end(), [](char c) {
        const auto u = static_cast<unsigned char>(c);
        return u < 0x20 || u == 0x7F;
    });
}

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

void AppendJsonString(std::string& out, std::string_view s) {
    static const char* hex = "0123456789abcdef";
    out += '"';
    for (char c : s) {
        const auto u = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (u < 0x20) {
            out += "\\u00";
            out += hex[u >> 4];
            out += hex[u & 15];
        } else {
            out += c;
        }
    }
    out += '"';
}

} // namespace

// The total size is checked before any parsing, so an oversized message costs no work. Name, frame
// URL and count must be present and not null. An unknown name is no failure: the call comes back
// with Method::None, and the caller has to handle that.
std::optional<Call> ParseCall(std::string_view message) {
    if (message.size() > kMaxMessageBytes) return std::nullopt;
    auto items = Reader(message).Array();
    if (!items || items->size() < 3) return std::nullopt;
    const auto& v = *items;
    if (!v[0] || !v[1] || !v[2]) return std::nullopt;
    if (v.size() > 3 + std::size_t(kMaxPassedArguments)) return std::nullopt;
    if (v[1]->size() > kMaxFrameUrlBytes) return std::nullopt;
    const auto count = Integer(*v[2]);
    // The upper limit keeps the later conversion to int exact.
    if (!count || *count < 0 || *count > 1'000'000) return std::nullopt;
    Call call;
    call.method = MethodOfName(*v[0]);
    call.frameUrl = *v[1];
    call.argumentCount = int(*count);
    // The passed arguments are the first ones of the call: never more than it had.
    const std::size_t passed = v.size() - 3;
    // The number of arguments received must agree with the claimed count, capped at
    // kMaxPassedArguments, which is 4. A count of 6 must bring four arguments and a count of 2
    // exactly two; otherwise the message contradicts itself and is refused.
    if (passed != std::min<std::size_t>(std::size_t(call.argumentCount), kMaxPassedArguments))
        return std::nullopt;
    for (std::size_t k = 3; k < v.size(); ++k) {
        if (v[k] && v[k]->size() > kMaxArgumentBytes) return std::nullopt;
        call.args.push_back(v[k]);
    }
    return call;
}

std::string EncodeCall(std::string_view name, std::string_view frameUrl, int count,
                       const std::vector<std::optional<std::string>>& args) {
    std::string out = "[";
    AppendJsonString(out, name);
    out += ',';
    AppendJsonString(out, frameUrl);
    out += ',';
    AppendJsonString(out, std::to_string(count));
    for (const auto& arg : args) {
        out += ',';
        if (arg)
            AppendJsonString(out, *arg);
        else
            out += "null";
    }
    out += ']';
    return out;
}

// Splits off the host, cuts the query and fragment, decodes what is left and then checks each
// segment. With an empty host, the rest "/a%20b.html?x" gives the path "/a b.html". Nothing is
// looked up on disk here.
std::optional<fs::path> LocalPathOfFileUrl(std::string_view url) {
    if (!StartsWithNoCase(url, "file://")) return std::nullopt;
    url.remove_prefix(7);
    const std::size_t slash = url.find('/');
    if (slash == std::string_view::npos) return std::nullopt;
    const std::string_view host = url.substr(0, slash);
    if (!host.empty() && !EqualNoCase(host, "localhost")) return std::nullopt;
    url.remove_prefix(slash);
    // The cut comes before decoding, so an encoded %3F or %23 stays part of the file name instead
    // of ending it.
    if (const std::size_t end = url.find_first_of("?#"); end != std::string_view::npos)
        url = url.substr(0, end);
    std::string path;
    for (std::size_t i = 0; i < url.size(); ++i) {
        char c = url[i];
        if (c == '%') {
            if (i + 2 >= url.size()) return std::nullopt;
            const int hi = HexValue(url[i + 1]);
            const int lo = HexValue(url[i + 2]);
            if (hi < 0 || lo < 0) return std::nullopt;
            c = char(hi * 16 + lo);
            i += 2;
        }
        // A decoded zero byte would end the path early for system calls that take C strings, so
        // that the file opened could differ from the one checked.
        if (c == '\0') return std::nullopt;
        path += c;
    }
    if (path.empty() || path.front() != '/') return std::nullopt;
    // Every segment is checked after decoding, so "%2e%2e" counts as "..".
    std::size_t start = 1;
    while (start <= path.size()) {
        std::size_t end = path.find('/', start);
        if (end == std::string::npos) end = path.size();
        const std::string_view segment(path.data() + start, end - start);
        if (segment == "." || segment == "..") return std::nullopt;
        start = end + 1;
    }
    return fs::path(path);
}

namespace {

// canonical follows symbolic links and fails on a path that does not exist, so a missing file or
// folder gives nullopt.
std::optional<fs::path> Resolved(const fs::path& p) {
    std::error_code ec;
    fs::path r = fs::canonical(p, ec);
    if (ec || r.empty()) return std::nullopt;
    return r;
}

// child strictly below parent (both resolved).
bool Below(const fs::path& child, const fs::path& parent) {
    const std::string c = child.string();
    std::string p = parent.string();
    if (p.empty()) return false;
    // The added slash makes the comparison end at a folder boundary: "/opt/app2/x" is not below
    // "/opt/app". The root already ends in a slash and gets no second one.
    if (p.back() != '/') p += '/';
    return c.size() > p.size() && c.compare(0, p.size(), p) == 0;
}

} // namespace

bool LiesInside(const fs::path& file, const fs::path& folder,
                const std::vector<fs::path>& excluded) {
    if (folder.empty() || !file.is_absolute()) return false;
    const auto realFile = Resolved(file);
    const auto realFolder = Resolved(folder);
    if (!realFile || !realFolder) return false;
    std::error_code ec;
    if (!fs::is_directory(*realFolder, ec) || !fs::is_regular_file(*realFile, ec)) return false;
    if (!Below(*realFile, *realFolder)) return false;
    // An excluded folder that cannot be resolved is passed over: the file has been resolved and
    // does exist, so it cannot lie in a folder that does not.
    for (const fs::path& other : excluded) {
        const auto realOther = Resolved(other);
        if (realOther && (*realOther == *realFile || Below(*realFile, *realOther))) return false;
    }
    return true;
}

// The facts from the engine are tested first, then the same path test is applied to the top
// document and to the calling frame. Both must pass, so a local frame inside another page, or the
// reverse, is refused.
bool MayRunCommands(const CallerFacts& caller, const fs::path& programFolder,
                    const std::vector<fs::path>& excluded) {
    if (caller.openedByPage || !StartsWithNoCase(caller.securityOrigin, "file:")) return false;
    for (const std::string* url : {&caller.topUrl, &caller.frameUrl}) {
        const auto path = LocalPathOfFileUrl(*url);
        if (!path || !LiesInside(*path, programFolder, excluded)) return false;
    }
    return true;
}

// A missing or null argument, text that is no integer, and numbers outside the range all give
// nullopt, so 0 never comes out as a command.
std::optional<int> CommandArgument(const std::optional<std::string>& arg) {
    if (!arg) return std::nullopt;
    const auto value = Integer(*arg);
    if (!value || *value < 1 || *value > 65535) return std::nullopt;
    return int(*value);
}

bool IsCleaningCommand(int id) {
    switch (id) {
    case cmd::CleanCookies:
    case cmd::CleanHistory:
    case cmd::CleanCache:
    case cmd::CleanTypedAddress:
    case cmd::CleanFormData:
    case cmd::CleanTypedSearch:
    case cmd::CleanUndoClose:
        return true;
    default:
        return false;
    }
}

std::string CleaningQuestion(std::string_view prefix, std::string_view menuText) {
    std::string text = StripAmpersands(MenuTextWithoutAccel(menuText));
    if (const std::size_t paren = text.find('('); paren != std::string::npos) text.resize(paren);
    return std::string(prefix) + text + " ?";
}

// Both the count and the list size are tested, because a call with more than four arguments still
// arrives with only four of them. A list number of 2 or more is stored as 2.
std::optional<ProxyOffer> ProxyArguments(const Call& call) {
    if (call.argumentCount != 4 || call.args.size() != 4) return std::nullopt;
    for (const auto& arg : call.args)
        if (!arg) return std::nullopt;
    const std::string& alias = *call.args[0];
    const std::string& address = *call.args[1];
    constexpr std::size_t kMaxField = 2048;
    if (address.empty() || alias.size() > kMaxField || address.size() > kMaxField) return {};
    if (HasControl(alias) || HasControl(address)) return std::nullopt;
    const auto speed = Integer(*call.args[2]);
    const auto list = Integer(*call.args[3]);
    if (!speed || !list || *list < 1) return std::nullopt;
    // These bounds keep the speed within int for the conversion below.
    if (*speed < -1'000'000'000 || *speed > 1'000'000'000) return std::nullopt;
    return ProxyOffer{alias, address, int(*speed), *list == 1 ? 1 : 2};
}

// Only the address decides whether an offer is already known, and only within its own list; the
// same address may stand in both. False means either a duplicate or a full list, and the list is
// then unchanged.
bool OfferedProxies::Add(const ProxyOffer& offer) {
    std::vector<ProxyOffer>& list = offer.list == 1 ? first_ : second_;
    for (const ProxyOffer& known : list)
        if (known.address == offer.address) return false;
    if (list.size() >= kMaxPerList) return false;
    list.push_back(offer);
    return true;
}

// Only the first two arguments are looked at and further ones are ignored. A title that is missing
// or null becomes empty, while a missing URL fails the call.
std::optional<FavoriteOffer> FavoriteArguments(const Call& call) {
    if (call.argumentCount < 1 || call.args.empty() || !call.args[0]) return std::nullopt;
    FavoriteOffer offer;
    offer.url = *call.args[0];
    if (call.args.size() > 1 && call.args[1]) offer.title = *call.args[1];
    if (offer.url.empty() || HasControl(offer.url) || HasControl(offer.title)) return {};
    return offer;
}

std::optional<std::string> AdContentArgument(const Call& call) {
    if (call.args.empty() || !call.args[0]) return std::nullopt;
    return *call.args[0];
}

} // namespace ravelo::external

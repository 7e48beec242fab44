#include "base/IniFile.h"

#include "base/AsciiText.h"
#include "base/AtomicFile.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstring>
#include <map>
#include <mutex>
#include <optional>
#include <span>
#include <unordered_map>

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ravelo {

namespace {

constexpr std::string_view kBlanks = " \t\r\f\v";
constexpr std::size_t npos = static_cast<std::size_t>(-1);

std::string_view Trim(std::string_view s) {
    std::size_t b = s.find_first_not_of(kBlanks);
    if (b == std::string_view::npos) return {};
    std::size_t e = s.find_last_not_of(kBlanks);
    return s.substr(b, e - b + 1);
}

std::string_view TrimRight(std::string_view s) {
    std::size_t e = s.find_last_not_of(kBlanks);
    if (e == std::string_view::npos) return {};
    return s.substr(0, e + 1);
}

// Line breaks or NUL inside a name or value would start a new key or section on disk.
std::string StripBreaks(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (char c : s)
        if (c != '\r' && c != '\n' && c != '\0') out.push_back(c);
    return out;
}

std::optional<std::string> CleanSectionName(std::string_view s) {
    std::string name(Trim(StripBreaks(s)));
    if (name.empty() || name.find(']') != std::string::npos) return std::nullopt;
    return name;
}

std::optional<std::string> CleanKeyName(std::string_view s) {
    std::string name(Trim(StripBreaks(s)));
    if (name.empty() || name.find('=') != std::string::npos || name[0] == '[' || name[0] == ';')
        return std::nullopt;
    return name;
}

// How a line ended on disk; new lines and a last line without one take the file's own.
enum class Eol : std::uint8_t { FileDefault, Lf, CrLf, Cr };

std::string_view EolText(Eol e) {
    switch (e) {
    case Eol::CrLf:
        return "\r\n";
    case Eol::Cr:
        return "\r";
    default:
        return "\n";
    }
}

struct Line {
    enum Kind : std::uint8_t { Other, Section, Key };
    std::string raw;
    Kind kind = Other;
    Eol eol = Eol::FileDefault;
    // Section: name is raw[nb, ne). Key: name raw[nb, ne), value raw[vb, ve).
    std::size_t nb = 0, ne = 0, vb = 0, ve = 0;

    std::string_view Name() const { return std::string_view(raw).substr(nb, ne - nb); }
    std::string_view Value() const { return std::string_view(raw).substr(vb, ve - vb); }
};

Line Classify(std::string raw) {
    Line line;
    line.raw = std::move(raw);
    std::string_view r = line.raw;
    std::size_t first = r.find_first_not_of(kBlanks);
    if (first == std::string_view::npos) return line;
    if (r[first] == '[') {
        std::size_t close = r.rfind(']');
        if (close == std::string_view::npos || close <= first) return line;
        std::string_view inner = r.substr(first + 1, close - first - 1);
        std::string_view name = Trim(inner);
        line.kind = Line::Section;
        line.nb = name.empty() ? first + 1 : static_cast<std::size_t>(name.data() - r.data());
        line.ne = line.nb + name.size();
        return line;
    }
    if (r[first] == ';') return line; // comment
    std::size_t eq = r.find('=');
    if (eq == std::string_view::npos) return line;
    std::string_view name = Trim(r.substr(0, eq));
    if (name.empty()) return line;
    std::string_view value = Trim(r.substr(eq + 1));
    line.kind = Line::Key;
    line.nb = static_cast<std::size_t>(name.data() - r.data());
    line.ne = line.nb + name.size();
    line.vb = value.empty() ? eq + 1 : static_cast<std::size_t>(value.data() - r.data());
    line.ve = line.vb + value.size();
    return line;
}

struct Doc {
    enum class State { Missing, Loaded, Unreadable };
    State state = State::Missing;
    bool bom = false;
    Eol eol = Eol::Lf; // the first line end of the file
    std::vector<Line> lines;

    struct Sec {
        std::string lower;
        std::size_t header = 0;
        std::size_t end = 0; // one past the last line of the section
        // Built on first lookup: lower key -> first line holding it.
        mutable bool indexed = false;
        mutable std::unordered_map<std::string, std::size_t> keys;
    };
    std::vector<Sec> secs;
    std::unordered_map<std::string, std::size_t> firstSec;

    void Reindex() {
        secs.clear();
        firstSec.clear();
        for (std::size_t i = 0; i < lines.size(); ++i) {
            if (lines[i].kind != Line::Section) continue;
            if (!secs.empty()) secs.back().end = i;
            Sec s;
            s.lower = AsciiLowerCopy(lines[i].Name());
            s.header = i;
            s.end = lines.size();
            firstSec.emplace(s.lower, secs.size());
            secs.push_back(std::move(s));
        }
    }

    std::size_t FindSection(std::string_view section) const {
        auto it = firstSec.find(AsciiLowerCopy(Trim(section)));
        return it == firstSec.end() ? npos : it->second;
    }

    std::size_t FindKey(std::size_t sec, std::string_view key) const {
        const Sec& s = secs[sec];
        if (!s.indexed) {
            for (std::size_t i = s.header + 1; i < s.end; ++i)
                if (lines[i].kind == Line::Key) s.keys.emplace(AsciiLowerCopy(lines[i].Name()), i);
            s.indexed = true;
        }
        auto it = s.keys.find(AsciiLowerCopy(Trim(key)));
        return it == s.keys.end() ? npos : it->second;
    }

    // Value of the first occurrence, trimmed, without one pair of matching quotes.
    std::optional<std::string_view> Lookup(std::string_view section, std::string_view key) const {
        std::size_t sec = FindSection(section);
        if (sec == npos) return std::nullopt;
        std::size_t at = FindKey(sec, key);
        if (at == npos) return std::nullopt;
        std::string_view v = lines[at].Value();
        if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
            v = v.substr(1, v.size() - 2);
        return v;
    }

    void AppendLine(std::string raw) { lines.push_back(Classify(std::move(raw))); }

    // A blank line before a new section keeps hand editing pleasant.
    void AppendSectionHeader(const std::string& name) {
        if (!lines.empty() && !Trim(lines.back().raw).empty()) AppendLine("");
        AppendLine("[" + name + "]");
    }

    // Where a new key of the section goes: after its last non-blank line.
    std::size_t InsertPoint(std::size_t sec) const {
        const Sec& s = secs[sec];
        std::size_t pos = s.header + 1;
        for (std::size_t i = s.header + 1; i < s.end; ++i)
            if (!Trim(lines[i].raw).empty()) pos = i + 1;
        return pos;
    }

    bool SetKey(const std::string& section, const std::string& key, const std::string& value) {
        std::size_t sec = FindSection(section);
        if (sec == npos) {
            AppendSectionHeader(section);
            AppendLine(key + "=" + value);
            Reindex();
            return true;
        }
        std::size_t at = FindKey(sec, key);
        if (at != npos) {
            std::string raw = std::string(lines[at].Name()) + "=" + value;
            if (raw == lines[at].raw) return false;
            Eol keep = lines[at].eol;
            lines[at] = Classify(std::move(raw));
            lines[at].eol = keep;
        } else {
            std::size_t pos = InsertPoint(sec);
            lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(pos),
                         Classify(key + "=" + value));
        }
        Reindex();
        return true;
    }

    bool RemoveKey(const std::string& section, const std::string& key) {
        std::size_t sec = FindSection(section);
        if (sec == npos) return false;
        std::string lower = AsciiLowerCopy(key);
        const Sec& s = secs[sec];
        bool changed = false;
        for (std::size_t i = s.end; i-- > s.header + 1;) {
            if (lines[i].kind == Line::Key && AsciiLowerCopy(lines[i].Name()) == lower) {
                lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(i));
                changed = true;
            }
        }
        if (changed) Reindex();
        return changed;
    }

    bool RemoveSection(const std::string& section) {
        std::string lower = AsciiLowerCopy(section);
        bool changed = false;
        std::size_t limit = lines.size(); // lines from here on were already shifted
        for (std::size_t k = secs.size(); k-- > 0;) {
            if (secs[k].lower != lower) continue;
            // Blank lines in front of the header only separated it from the previous section.
            std::size_t from = secs[k].header;
            while (from > 0 && lines[from - 1].kind == Line::Other &&
                   Trim(lines[from - 1].raw).empty())
                --from;
            std::size_t end = std::min(secs[k].end, limit);
            lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(from),
                        lines.begin() + static_cast<std::ptrdiff_t>(end));
            limit = from;
            changed = true;
        }
        if (changed) Reindex();
        return changed;
    }

    bool ReplaceSection(const std::string& section,
                        const std::vector<std::pair<std::string, std::string>>& entries) {
        std::vector<Line> fresh;
        fresh.reserve(entries.size());
        for (const auto& [k, v] : entries)
            fresh.push_back(Classify(k + "=" + v));
        std::size_t sec = FindSection(section);
        if (sec == npos) {
            AppendSectionHeader(section);
            for (Line& l : fresh)
                lines.push_back(std::move(l));
            Reindex();
            return true;
        }
        const Sec& s = secs[sec];
        std::size_t contentEnd = InsertPoint(sec); // keep trailing blank lines
        bool same = contentEnd - (s.header + 1) == fresh.size();
        for (std::size_t i = 0; same && i < fresh.size(); ++i)
            same = lines[s.header + 1 + i].raw == fresh[i].raw;
        if (same) return false;
        auto first = lines.begin() + static_cast<std::ptrdiff_t>(s.header + 1);
        lines.erase(first, lines.begin() + static_cast<std::ptrdiff_t>(contentEnd));
        lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(s.header + 1),
                     std::make_move_iterator(fresh.begin()), std::make_move_iterator(fresh.end()));
        Reindex();
        return true;
    }

    std::string Serialize() const {
        std::size_t total = bom ? 3 : 0;
        for (const Line& l : lines)
            total += l.raw.size() + 2;
        std::string out;
        out.reserve(total);
        if (bom) out += "\xEF\xBB\xBF";
        for (const Line& l : lines) {
            out += l.raw;
            out += EolText(l.eol == Eol::FileDefault ? eol : l.eol);
        }
        return out;
    }
};

std::shared_ptr<Doc> Parse(std::string_view data) {
    auto doc = std::make_shared<Doc>();
    doc->state = Doc::State::Loaded;
    if (data.substr(0, 3) == "\xEF\xBB\xBF") {
        doc->bom = true;
        data.remove_prefix(3);
    }
    // LF, CR LF and a lone CR (old editors) all end a line; each line keeps its own ending.
    bool first = true;
    std::size_t pos = 0;
    while (pos < data.size()) {
        std::size_t br = data.find_first_of("\r\n", pos);
        if (br == std::string_view::npos) {
            doc->lines.push_back(Classify(std::string(data.substr(pos))));
            break;
        }
        Eol e = Eol::Lf;
        std::size_t next = br + 1;
        if (data[br] == '\r') {
            e = next < data.size() && data[next] == '\n' ? Eol::CrLf : Eol::Cr;
            if (e == Eol::CrLf) ++next;
        }
        doc->lines.push_back(Classify(std::string(data.substr(pos, br - pos))));
        doc->lines.back().eol = e;
        if (first) doc->eol = e;
        first = false;
        pos = next;
    }
    doc->Reindex();
    return doc;
}

struct Signature {
    bool exists = false;
    dev_t dev = 0;
    ino_t ino = 0;
    off_t size = 0;
    std::int64_t mtimeNs = 0, ctimeNs = 0;
    bool operator==(const Signature&) const = default;
};

Signature SignatureOf(const struct stat& st) {
    Signature s;
    s.exists = true;
    s.dev = st.st_dev;
    s.ino = st.st_ino;
    s.size = st.st_size;
    s.mtimeNs = std::int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    s.ctimeNs = std::int64_t(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
    return s;
}

} // namespace

// Serialises read-modify-write cycles of every program instance on the files of one folder: a
// second instance running on the same user folder must not rewrite the file from a stale copy.
class FolderWriteLock {
  public:
    explicit FolderWriteLock(const std::filesystem::path& file) {
        std::filesystem::path dir = file.parent_path();
        if (dir.empty()) dir = ".";
        fd_ = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd_ >= 0) {
            while (::flock(fd_, LOCK_EX) != 0 && errno == EINTR) {
            }
        }
    }
    ~FolderWriteLock() {
        if (fd_ >= 0) ::close(fd_); // closing releases the lock
    }
    FolderWriteLock(const FolderWriteLock&) = delete;
    FolderWriteLock& operator=(const FolderWriteLock&) = delete;

  private:
    int fd_ = -1;
};

struct IniFile::Impl {
    std::filesystem::path path;
    std::mutex mu;
    bool known = false;
    Signature sig;
    std::shared_ptr<Doc> doc = std::make_shared<Doc>();

    // Brings `doc` up to date with the file; call with `mu` held.
    void Refresh() {
        struct stat st {};
        if (::stat(path.c_str(), &st) != 0) {
            // Taken before anything else can change errno: "unreadable" would refuse all writes.
            const bool missing = errno == ENOENT || errno == ENOTDIR;
            Signature none;
            if (known && sig == none && doc->state == Doc::State::Missing) return;
            known = true;
            sig = none;
            doc = std::make_shared<Doc>();
            doc->state = missing ? Doc::State::Missing : Doc::State::Unreadable;
            return;
        }
        Signature now = SignatureOf(st);
        if (known && now == sig) return;
        known = true;
        sig = now;
        int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        std::string data;
        bool ok = fd >= 0 && ReadAllFrom(fd, data);
        if (ok && ::fstat(fd, &st) == 0) sig = SignatureOf(st);
        if (fd >= 0) ::close(fd);
        if (!ok) {
            doc = std::make_shared<Doc>();
            doc->state = Doc::State::Unreadable;
            return;
        }
        doc = Parse(data);
    }

    bool WriteOut(const std::shared_ptr<Doc>& next) {
        mode_t mode = 0600; // new files may hold private data
        struct stat st {};
        if (::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) mode = st.st_mode & 07777;
        if (!WriteFileAtomically(path, next->Serialize(), mode)) return false;
        next->state = Doc::State::Loaded;
        doc = next;
        if (::stat(path.c_str(), &st) == 0) {
            sig = SignatureOf(st);
            known = true;
        } else {
            known = false;
        }
        return true;
    }
};

struct IniFile::Op {
    enum Kind { SetKey, RemoveKey, SetSection, RemoveSection } kind;
    std::string section;
    std::string key;
    std::string value;
    std::vector<std::pair<std::string, std::string>> entries;

    // True when the document changed.
    bool ApplyTo(Doc& doc) const {
        switch (kind) {
        case SetKey:
            return doc.SetKey(section, key, value);
        case RemoveKey:
            return doc.RemoveKey(section, key);
        case SetSection:
            return entries.empty() ? doc.RemoveSection(section)
                                   : doc.ReplaceSection(section, entries);
        case RemoveSection:
            return doc.RemoveSection(section);
        }
        return false;
    }
};

struct IniFile::Batch {
    std::vector<Op> ops;
    std::shared_ptr<Doc> view; // file as read at the first write, with the ops applied
    int depth = 1;
};

std::shared_ptr<IniFile::Impl> IniFile::SharedState(const std::filesystem::path& path) {
    static std::mutex mu;
    static std::map<std::string, std::weak_ptr<Impl>> map;
    std::error_code ec;
    std::filesystem::path abs = std::filesystem::absolute(path, ec);
    if (ec) abs = path;
    std::string key = abs.lexically_normal().string();
    std::lock_guard lock(mu);
    if (auto it = map.find(key); it != map.end())
        if (auto live = it->second.lock()) return live;
    // Drop entries whose objects are gone so the map stays small.
    for (auto it = map.begin(); it != map.end();)
        it = it->second.expired() ? map.erase(it) : std::next(it);
    auto impl = std::make_shared<Impl>();
    impl->path = abs;
    map[key] = impl;
    return impl;
}

IniFile::IniFile(std::filesystem::path path) : path_(std::move(path)), impl_(SharedState(path_)) {}

IniFile::~IniFile() = default;
IniFile::IniFile(IniFile&&) noexcept = default;
IniFile& IniFile::operator=(IniFile&&) noexcept = default;

IniFile::IniFile(const IniFile& other) : path_(other.path_), impl_(other.impl_) {}

IniFile& IniFile::operator=(const IniFile& other) {
    if (this != &other) {
        path_ = other.path_;
        impl_ = other.impl_;
        batch_.reset();
        rewrites_ = 0;
    }
    return *this;
}

template <class Take> void IniFile::Read(Take&& take) const {
    if (batch_ && batch_->view) {
        take(*batch_->view);
        return;
    }
    std::lock_guard lock(impl_->mu);
    impl_->Refresh();
    take(*impl_->doc);
}

std::string IniFile::GetString(std::string_view section, std::string_view key, std::string_view def,
                               std::size_t size) const {
    if (size == 0) return {};
    std::string out;
    auto take = [&](const Doc& doc) {
        auto v = doc.Lookup(section, key);
        std::string_view s = v ? *v : TrimRight(def);
        out.assign(s.substr(0, size - 1));
    };
    Read(take);
    return out;
}

int IniFile::GetInt(std::string_view section, std::string_view key, int def) const {
    std::string v = GetString(section, key, {}, 64);
    if (v.empty()) return def;
    std::size_t i = 0;
    bool neg = false;
    if (v[i] == '+' || v[i] == '-') neg = v[i++] == '-';
    long long acc = 0;
    for (; i < v.size() && v[i] >= '0' && v[i] <= '9'; ++i) {
        if (acc <= static_cast<long long>(INT_MAX) + 1) acc = acc * 10 + (v[i] - '0');
    }
    if (neg) acc = -acc;
    return static_cast<int>(std::clamp<long long>(acc, INT_MIN, INT_MAX));
}

bool IniFile::Apply(Op op) {
    if (batch_) {
        if (!batch_->view) {
            std::lock_guard lock(impl_->mu);
            impl_->Refresh();
            batch_->view = std::make_shared<Doc>(*impl_->doc);
        }
        if (batch_->view->state == Doc::State::Unreadable) return false;
        op.ApplyTo(*batch_->view);
        batch_->ops.push_back(std::move(op));
        return true;
    }
    return Rewrite({&op, 1});
}

bool IniFile::Rewrite(std::span<const Op> ops) {
    std::lock_guard lock(impl_->mu);
    FolderWriteLock folderLock(path_);
    impl_->Refresh();
    // Rewriting a file we could not read would lose its contents.
    if (impl_->doc->state == Doc::State::Unreadable) return false;
    auto next = std::make_shared<Doc>(*impl_->doc);
    bool changed = false;
    for (const Op& op : ops)
        changed = op.ApplyTo(*next) || changed;
    if (!changed) return true;
    if (!impl_->WriteOut(next)) return false;
    ++rewrites_;
    return true;
}

bool IniFile::WriteString(std::string_view section, std::string_view key, std::string_view value) {
    auto s = CleanSectionName(section);
    auto k = CleanKeyName(key);
    if (!s || !k) return false;
    return Apply(Op{Op::SetKey, *s, *k, StripBreaks(value), {}});
}

bool IniFile::WriteInt(std::string_view section, std::string_view key, int value) {
    return WriteString(section, key, std::to_string(value));
}

bool IniFile::DeleteKey(std::string_view section, std::string_view key) {
    auto s = CleanSectionName(section);
    auto k = CleanKeyName(key);
    if (!s || !k) return false;
    return Apply(Op{Op::RemoveKey, *s, *k, {}, {}});
}

bool IniFile::WriteSection(std::string_view section, const IniEntries& entries) {
    auto s = CleanSectionName(section);
    if (!s) return false;
    Op op{Op::SetSection, *s, {}, {}, {}};
    op.entries.reserve(entries.size());
    for (const auto& [key, value] : entries) {
        auto k = CleanKeyName(key);
        if (!k) return false;
        op.entries.emplace_back(*k, StripBreaks(value));
    }
    return Apply(std::move(op));
}

bool IniFile::DeleteSection(std::string_view section) {
    auto s = CleanSectionName(section);
    if (!s) return false;
    return Apply(Op{Op::RemoveSection, *s, {}, {}, {}});
}

IniEntries IniFile::GetSection(std::string_view section, std::size_t size) const {
    IniEntries out;
    auto take = [&](const Doc& doc) {
        std::size_t sec = doc.FindSection(section);
        if (sec == npos) return;
        std::size_t used = 0;
        const Doc::Sec& s = doc.secs[sec];
        for (std::size_t i = s.header + 1; i < s.end; ++i) {
            const Line& l = doc.lines[i];
            if (l.kind != Line::Key) continue;
            std::size_t need = l.Name().size() + 1 + l.Value().size() + 1;
            // The whole block ends with one more zero, as a profile buffer does.
            if (used + need + 1 > size) break;
            used += need;
            out.emplace_back(std::string(l.Name()), std::string(l.Value()));
        }
    };
    Read(take);
    return out;
}

std::vector<std::string> IniFile::SectionNames() const {
    std::vector<std::string> out;
    auto take = [&](const Doc& doc) {
        for (std::size_t k = 0; k < doc.secs.size(); ++k) {
            auto it = doc.firstSec.find(doc.secs[k].lower);
            if (it != doc.firstSec.end() && it->second == k)
                out.emplace_back(doc.lines[doc.secs[k].header].Name());
        }
    };
    Read(take);
    return out;
}

void IniFile::BeginBatch() {
    if (batch_) {
        ++batch_->depth;
        return;
    }
    batch_ = std::make_unique<Batch>();
}

bool IniFile::Commit() {
    if (!batch_) return true;
    if (--batch_->depth > 0) return true;
    std::unique_ptr<Batch> batch = std::move(batch_);
    if (batch->ops.empty()) return true;
    return Rewrite(batch->ops);
}

} // namespace ravelo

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
#include <vector>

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

// Names match without regard to ASCII case; these let the maps look up a name as it is given.
struct NoCaseHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const noexcept {
        std::size_t h = 14695981039346656037ull;
        for (char c : s)
            h = (h ^ static_cast<unsigned char>(AsciiLower(c))) * 1099511628211ull;
        return h;
    }
};
struct NoCaseEq {
    using is_transparent = void;
    bool operator()(std::string_view a, std::string_view b) const noexcept {
        return EqualNoCase(a, b);
    }
};
template <class V> using NoCaseMap = std::unordered_map<std::string, V, NoCaseHash, NoCaseEq>;

struct Line {
    enum Kind : std::uint8_t { Other, Section, Key };
    std::string raw;
    Kind kind = Other;
    Eol eol = Eol::FileDefault;
    bool dead = false; // removed by a write; skipped when the file is written
    // Section: name is raw[nb, ne). Key: name raw[nb, ne), value raw[vb, ve).
    std::uint32_t nb = 0, ne = 0, vb = 0, ve = 0;

    std::string_view Name() const { return std::string_view(raw).substr(nb, ne - nb); }
    std::string_view Value() const { return std::string_view(raw).substr(vb, ve - vb); }
    bool Blank() const { return kind == Other && Trim(raw).empty(); }
};

Line Classify(std::string raw) {
    Line line;
    line.raw = std::move(raw);
    std::string_view r = line.raw;
    auto at = [&](std::string_view part) {
        return static_cast<std::uint32_t>(part.data() - r.data());
    };
    std::size_t first = r.find_first_not_of(kBlanks);
    if (first == std::string_view::npos) return line;
    if (r[first] == '[') {
        std::size_t close = r.rfind(']');
        if (close == std::string_view::npos || close <= first) return line;
        std::string_view name = Trim(r.substr(first + 1, close - first - 1));
        line.kind = Line::Section;
        line.nb = name.empty() ? static_cast<std::uint32_t>(first + 1) : at(name);
        line.ne = line.nb + static_cast<std::uint32_t>(name.size());
        return line;
    }
    if (r[first] == ';') return line; // comment
    std::size_t eq = r.find('=');
    if (eq == std::string_view::npos) return line;
    std::string_view name = Trim(r.substr(0, eq));
    if (name.empty()) return line;
    std::string_view value = Trim(r.substr(eq + 1));
    line.kind = Line::Key;
    line.nb = at(name);
    line.ne = line.nb + static_cast<std::uint32_t>(name.size());
    line.vb = value.empty() ? static_cast<std::uint32_t>(eq + 1) : at(value);
    line.ve = line.vb + static_cast<std::uint32_t>(value.size());
    return line;
}

// One section of the file (or the lines before the first header): its header, its lines up to
// the last one that is not blank, and the blank lines after them. New keys go at the end of
// `body`, removed lines are marked dead, so no write moves other lines.
struct Section {
    Line header;
    bool prologue = false; // the lines before the first header; never read as a section
    bool removed = false;
    bool created = false; // added by a write: a blank line separates it from what precedes
    std::vector<Line> body;
    std::vector<Line> tail;

    // Built on first lookup: key name -> first live line of `body` holding it.
    mutable bool indexed = false;
    mutable bool duplicates = false; // some key occurs twice
    mutable NoCaseMap<std::uint32_t> keys;

    std::string_view Name() const { return header.Name(); }

    void Index() const {
        if (indexed) return;
        keys.clear();
        keys.reserve(body.size());
        duplicates = false;
        for (std::size_t i = 0; i < body.size(); ++i) {
            const Line& l = body[i];
            if (l.kind != Line::Key || l.dead) continue;
            if (!keys.try_emplace(std::string(l.Name()), static_cast<std::uint32_t>(i)).second)
                duplicates = true;
        }
        indexed = true;
    }

    std::size_t FindKey(std::string_view key) const {
        Index();
        auto it = keys.find(Trim(key));
        return it == keys.end() ? npos : it->second;
    }

    void AddKey(Line line) {
        Index();
        keys.try_emplace(std::string(line.Name()), static_cast<std::uint32_t>(body.size()));
        body.push_back(std::move(line));
    }

    // Moves the blank lines at the end of `body` to `tail`.
    void SplitTail() {
        std::size_t keep = body.size();
        while (keep > 0 && body[keep - 1].Blank())
            --keep;
        tail.assign(std::make_move_iterator(body.begin() + static_cast<std::ptrdiff_t>(keep)),
                    std::make_move_iterator(body.end()));
        body.resize(keep);
    }
};

struct Doc {
    enum class State { Missing, Loaded, Unreadable, TooLarge };
    State state = State::Missing;
    bool bom = false;
    Eol eol = Eol::Lf; // the first line end of the file
    std::vector<Section> secs = std::vector<Section>(1, Section{.prologue = true});
    // Section name -> every live section of that name, in file order. Empty names are not here.
    NoCaseMap<std::vector<std::uint32_t>> byName;

    bool Writable() const { return state == State::Missing || state == State::Loaded; }

    std::size_t FindSection(std::string_view section) const {
        std::string_view name = Trim(section);
        if (name.empty()) return npos;
        auto it = byName.find(name);
        return it == byName.end() ? npos : it->second.front();
    }

    // Value of the first occurrence, trimmed, without one pair of matching quotes.
    std::optional<std::string_view> Lookup(std::string_view section, std::string_view key) const {
        std::size_t sec = FindSection(section);
        if (sec == npos) return std::nullopt;
        std::size_t at = secs[sec].FindKey(key);
        if (at == npos) return std::nullopt;
        std::string_view v = secs[sec].body[at].Value();
        if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
            v = v.substr(1, v.size() - 2);
        return v;
    }

    void AddSection(Section s) {
        std::uint32_t at = static_cast<std::uint32_t>(secs.size());
        if (!s.Name().empty()) byName[std::string(s.Name())].push_back(at);
        secs.push_back(std::move(s));
    }

    Section& CreateSection(const std::string& name) {
        Section s;
        s.header = Classify("[" + name + "]");
        s.created = true;
        AddSection(std::move(s));
        return secs.back();
    }

    bool SetKey(const std::string& section, const std::string& key, const std::string& value) {
        std::size_t sec = FindSection(section);
        if (sec == npos) {
            CreateSection(section).AddKey(Classify(key + "=" + value));
            return true;
        }
        Section& s = secs[sec];
        std::size_t at = s.FindKey(key);
        if (at == npos) {
            s.AddKey(Classify(key + "=" + value));
            return true;
        }
        Line& line = s.body[at];
        std::string raw = std::string(line.Name()) + "=" + value;
        if (raw == line.raw) return false;
        Eol keep = line.eol;
        line = Classify(std::move(raw));
        line.eol = keep;
        return true;
    }

    bool RemoveKey(const std::string& section, const std::string& key) {
        std::size_t sec = FindSection(section);
        if (sec == npos) return false;
        Section& s = secs[sec];
        std::size_t at = s.FindKey(key);
        if (at == npos) return false;
        if (s.duplicates) {
            for (Line& l : s.body)
                if (l.kind == Line::Key && !l.dead && EqualNoCase(l.Name(), key)) l.dead = true;
        } else {
            s.body[at].dead = true;
        }
        s.keys.erase(s.keys.find(Trim(key)));
        return true;
    }

    bool RemoveSection(const std::string& section) {
        auto it = byName.find(std::string_view(section));
        if (it == byName.end()) return false;
        for (std::uint32_t k : it->second)
            secs[k].removed = true;
        byName.erase(it);
        return true;
    }

    bool ReplaceSection(const std::string& section,
                        const std::vector<std::pair<std::string, std::string>>& entries) {
        std::vector<Line> fresh;
        fresh.reserve(entries.size());
        for (const auto& [k, v] : entries)
            fresh.push_back(Classify(k + "=" + v));
        std::size_t sec = FindSection(section);
        if (sec == npos) {
            CreateSection(section).body = std::move(fresh);
            return true;
        }
        Section& s = secs[sec];
        std::size_t i = 0;
        bool same = true;
        for (const Line& l : s.body) {
            if (l.dead) continue;
            if (i >= fresh.size() || l.raw != fresh[i].raw) {
                same = false;
                break;
            }
            ++i;
        }
        if (same && i == fresh.size()) return false;
        s.body = std::move(fresh);
        s.indexed = false;
        s.keys.clear();
        return true;
    }

    std::string Serialize() const {
        std::size_t total = bom ? 3 : 0;
        for (const Section& s : secs) {
            total += s.header.raw.size() + 4;
            for (const Line& l : s.body)
                total += l.raw.size() + 2;
            for (const Line& l : s.tail)
                total += l.raw.size() + 2;
        }
        std::string out;
        out.reserve(total);
        if (bom) out += "\xEF\xBB\xBF";
        // Where the output stood after its last line that is not blank, and whether any line
        // was written since the start.
        std::size_t solidEnd = out.size();
        bool any = false, lastBlank = false;
        auto put = [&](const Line& l) {
            out += l.raw;
            out += EolText(l.eol == Eol::FileDefault ? eol : l.eol);
            any = true;
            lastBlank = l.Blank();
            if (!lastBlank) solidEnd = out.size();
        };
        for (const Section& s : secs) {
            if (s.removed) {
                // Blank lines in front of the header only separated it from what precedes.
                out.resize(solidEnd);
                any = solidEnd > (bom ? 3u : 0u);
                lastBlank = false;
                continue;
            }
            if (!s.prologue) {
                if (s.created && any && !lastBlank) put(Line{});
                put(s.header);
            }
            for (const Line& l : s.body)
                if (!l.dead) put(l);
            for (const Line& l : s.tail)
                put(l);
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
    Section current;
    current.prologue = true;
    doc->secs.clear();
    auto take = [&](Line line) {
        if (line.kind != Line::Section) {
            current.body.push_back(std::move(line));
            return;
        }
        current.SplitTail();
        doc->AddSection(std::move(current));
        current = Section{};
        current.header = std::move(line);
    };
    // LF, CR LF and a lone CR (old editors) all end a line; each line keeps its own ending.
    bool first = true;
    std::size_t pos = 0;
    while (pos < data.size()) {
        std::size_t br = data.find_first_of("\r\n", pos);
        if (br == std::string_view::npos) {
            take(Classify(std::string(data.substr(pos))));
            break;
        }
        Eol e = Eol::Lf;
        std::size_t next = br + 1;
        if (data[br] == '\r') {
            e = next < data.size() && data[next] == '\n' ? Eol::CrLf : Eol::Cr;
            if (e == Eol::CrLf) ++next;
        }
        Line line = Classify(std::string(data.substr(pos, br - pos)));
        line.eol = e;
        take(std::move(line));
        if (first) doc->eol = e;
        first = false;
        pos = next;
    }
    current.SplitTail();
    doc->AddSection(std::move(current));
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

// Identity of the file `path` names now (through links); none when it does not exist.
std::optional<Signature> CurrentSignature(const std::filesystem::path& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0) return SignatureOf(st);
    if (errno == ENOENT || errno == ENOTDIR) return Signature{};
    return std::nullopt;
}

bool AccessibleForWrite(const std::filesystem::path& p, int mode) {
    return ::faccessat(AT_FDCWD, p.empty() ? "." : p.c_str(), mode, AT_EACCESS) == 0;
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
    std::atomic<bool> lastWriteFailed{false};

    // Brings `doc` up to date with the file; call with `mu` held.
    void Refresh() {
        struct stat st {};
        if (::stat(path.c_str(), &st) != 0) {
            // Taken before anything else can change errno: "unreadable" would refuse all writes.
            const bool missing = errno == ENOENT || errno == ENOTDIR;
            const Doc::State state = missing ? Doc::State::Missing : Doc::State::Unreadable;
            if (known && !sig.exists && doc->state == state) return;
            Reset(Signature{}, state);
            return;
        }
        Signature now = SignatureOf(st);
        if (known && now == sig) return;
        if (!S_ISREG(st.st_mode)) return Reset(now, Doc::State::Unreadable);
        if (static_cast<std::uint64_t>(st.st_size) > kMaxFileSize)
            return Reset(now, Doc::State::TooLarge);
        // Not blocking: the file may have been swapped for a pipe since the stat.
        int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
        if (fd < 0) return Reset(now, Doc::State::Unreadable);
        std::string data;
        bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
        if (ok) now = SignatureOf(st); // the identity of what is actually read
        ok = ok && ReadAllFrom(fd, data, kMaxFileSize);
        // A file that grew past the limit while it was read.
        const bool large =
            !ok && ::fstat(fd, &st) == 0 && static_cast<std::uint64_t>(st.st_size) > kMaxFileSize;
        ::close(fd);
        if (!ok) return Reset(now, large ? Doc::State::TooLarge : Doc::State::Unreadable);
        doc = Parse(data);
        sig = now;
        known = true;
    }

    void Reset(const Signature& now, Doc::State state) {
        known = true;
        sig = now;
        doc = std::make_shared<Doc>();
        doc->state = state;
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
    std::unique_ptr<Doc> view; // file as read at the first write, with the ops applied
    Signature viewFrom;        // identity of the file the view was read from
    bool viewChanged = false;  // some op changed the view
    bool refused = false;      // a write was refused: the file cannot be rewritten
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
            batch_->view = std::make_unique<Doc>(*impl_->doc);
            batch_->viewFrom = impl_->sig;
        }
        if (!batch_->view->Writable()) {
            impl_->lastWriteFailed = true;
            batch_->refused = true;
            return false;
        }
        batch_->viewChanged = op.ApplyTo(*batch_->view) || batch_->viewChanged;
        batch_->ops.push_back(std::move(op));
        return true;
    }
    return Rewrite({&op, 1});
}

bool IniFile::Rewrite(std::span<const Op> ops, Batch* batch) {
    Impl& impl = *impl_;
    auto fail = [&] {
        impl.lastWriteFailed = true;
        return false;
    };
    // Another writer that renamed its file in between sends us round again. After a few rounds
    // the locks are held throughout, so a writer among many busy ones still gets through.
    constexpr int kOptimisticRounds = 8;
    for (int round = 0;; ++round) {
        const bool locked = round >= kOptimisticRounds;
        std::optional<FolderWriteLock> folderLock;
        if (locked) folderLock.emplace(impl.path);
        std::unique_lock lock(impl.mu);
        impl.Refresh();
        // Rewriting a file we could not read would lose its contents.
        if (!impl.doc->Writable()) return fail();
        std::shared_ptr<Doc> next;
        bool changed = false;
        if (batch && batch->view && impl.sig == batch->viewFrom) {
            next = std::shared_ptr<Doc>(std::move(batch->view)); // the file is as the batch saw it
            changed = batch->viewChanged;
        } else {
            next = std::make_shared<Doc>(*impl.doc);
            for (const Op& op : ops)
                changed = op.ApplyTo(*next) || changed;
        }
        batch = nullptr; // a later round starts from the file
        if (!changed) {
            impl.lastWriteFailed = false;
            return true;
        }
        std::string bytes = next->Serialize();
        // A file we would refuse to read back is not written.
        if (bytes.size() > kMaxFileSize) return fail();
        const Signature base = impl.sig;
        auto target = ResolveWriteTarget(impl.path);
        if (!target) return fail();
        mode_t mode = 0600; // new files may hold private data
        struct stat st {};
        if (::stat(target->c_str(), &st) == 0) {
            // A file marked read-only is kept as it is, although its folder would allow it.
            if (!AccessibleForWrite(*target, W_OK)) return fail();
            if (S_ISREG(st.st_mode)) mode = st.st_mode & 07777;
        }

        // The write and its flush, with no lock held unless the rounds ran out.
        if (!locked) lock.unlock();
        PreparedFile file;
        if (!file.Prepare(*target, bytes, mode)) return fail();
        if (!locked) {
            // The folder lock first: waiting for another instance must not hold up readers.
            folderLock.emplace(impl.path);
            lock = std::unique_lock(impl.mu);
        }
        // Still the file the bytes were built from, through the same links?
        if (CurrentSignature(impl.path) != std::optional(base) ||
            ResolveWriteTarget(impl.path) != target) {
            if (locked) return fail(); // changed by a program that takes no lock
            continue;
        }
        if (!file.Commit()) return fail();
        next->state = Doc::State::Loaded;
        impl.doc = std::move(next);
        if (auto now = CurrentSignature(impl.path); now && now->exists) {
            impl.sig = *now;
            impl.known = true;
        } else {
            impl.known = false;
        }
        impl.lastWriteFailed = false;
        lock.unlock();
        folderLock.reset();
        SyncFolder(target->parent_path()); // makes the rename durable; no lock needed
        ++rewrites_;
        return true;
    }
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
    for (const auto& [key, value] : entries)
        if (auto k = CleanKeyName(key)) op.entries.emplace_back(*k, StripBreaks(value));
    // Entries given but none storable: deleting the section instead would lose the old list.
    if (op.entries.empty() && !entries.empty()) return false;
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
        for (const Line& l : doc.secs[sec].body) {
            if (l.kind != Line::Key || l.dead) continue;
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
            const Section& s = doc.secs[k];
            if (s.prologue || s.removed || s.Name().empty()) continue;
            if (doc.FindSection(s.Name()) == k) out.emplace_back(s.Name());
        }
    };
    Read(take);
    return out;
}

IniFile::Health IniFile::Probe() const {
    const std::filesystem::path& path = impl_->path;
    auto target = ResolveWriteTarget(path);
    if (!target) return Health::Unreadable; // a loop of links
    std::filesystem::path folder = target->parent_path();
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        if (errno != ENOENT && errno != ENOTDIR) return Health::Unreadable;
        return AccessibleForWrite(folder, W_OK | X_OK) ? Health::Missing : Health::NotWritable;
    }
    if (!S_ISREG(st.st_mode)) return Health::Unreadable;
    if (static_cast<std::uint64_t>(st.st_size) > kMaxFileSize) return Health::TooLarge;
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return Health::Unreadable;
    ::close(fd);
    // A rewrite creates a file in the folder and renames it over the old one.
    if (!AccessibleForWrite(*target, W_OK) || !AccessibleForWrite(folder, W_OK | X_OK))
        return Health::NotWritable;
    return Health::Ok;
}

bool IniFile::LastWriteFailed() const {
    return impl_->lastWriteFailed;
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
    if (batch->refused) return false;
    if (batch->ops.empty()) return true;
    return Rewrite(batch->ops, batch.get());
}

} // namespace ravelo

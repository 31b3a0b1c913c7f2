/*
 * Keeps a tree of keys and typed values in one text file that several processes may share. Reads
 * go through refresh, which parses the file again only when its stat data changed, and then search
 * the cached tree. Changes go through modify: under an exclusive lock on a companion file it
 * refreshes, applies the change to a copy, and has writeFile replace the settings file by rename,
 * so readers need no file lock. serialize and parse must be changed together. A damaged file makes
 * reads throw until a change moves it aside and starts from an empty tree.
 */
#include "RegistryStore.h"

#include "FileNames.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QMutex>
#include <QScopeGuard>
#include <QStringDecoder>
#include <QtEndian>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

// ---------------------------------------------------------------------------
// Values

RegValue RegValue::Int32(qint32 value)
{
    RegValue v;
    v.Type = RegValueType::Integer;
    v.Number = value;
    return v;
}

RegValue RegValue::Int64(qint64 value)
{
    RegValue v;
    v.Type = RegValueType::Int64;
    v.Number = value;
    return v;
}

RegValue RegValue::String(const QString& value)
{
    RegValue v;
    v.Type = RegValueType::String;
    v.Text = value;
    return v;
}

RegValue RegValue::ExpandString(const QString& value)
{
    RegValue v;
    v.Type = RegValueType::ExpandString;
    v.Text = value;
    return v;
}

RegValue RegValue::MultiString(const QStringList& value)
{
    RegValue v;
    v.Type = RegValueType::MultiString;
    v.Texts = value;
    return v;
}

RegValue RegValue::Binary(const QByteArray& value)
{
    RegValue v;
    v.Type = RegValueType::Binary;
    v.Data = value;
    return v;
}

// Appends the text as little-endian UTF-16 with a closing zero unit, whatever the machine's byte
// order: "A" gives 41 00 00 00. A character outside the basic plane is two QChars and so takes
// four bytes.
static void appendUtf16(QByteArray& out, const QString& text)
{
    for (QChar c : text) {
        char b[2];
        qToLittleEndian<quint16>(c.unicode(), b);
        out.append(b, 2);
    }
    out.append(2, '\0');
}

QByteArray RegValue::RawData() const
{
    QByteArray out;
    switch (Type) {
    case RegValueType::Integer: {
        char b[4];
        // Number is 64 bits wide for both integer types, so it is narrowed to four bytes here: 5
        // gives 05 00 00 00.
        qToLittleEndian<qint32>(static_cast<qint32>(Number), b);
        out.append(b, 4);
        break;
    }
    case RegValueType::Int64: {
        char b[8];
        qToLittleEndian<qint64>(Number, b);
        out.append(b, 8);
        break;
    }
    case RegValueType::String:
    case RegValueType::ExpandString:
        appendUtf16(out, Text);
        break;
    case RegValueType::MultiString:
        // Each text ends with its own zero unit and one more closes the list: "a", "b" gives 61 00
        // 00 00 62 00 00 00 00 00, and an empty list just 00 00.
        for (const QString& s : Texts)
            appendUtf16(out, s);
        out.append(2, '\0');
        break;
    case RegValueType::Binary:
        out = Data;
        break;
    }
    return out;
}

bool RegValue::operator==(const RegValue& o) const
{
    // A String and an ExpandString with the same text differ. Once the types agree, only the
    // member that this type uses is compared.
    if (Type != o.Type)
        return false;
    switch (Type) {
    case RegValueType::Integer:
    case RegValueType::Int64:
        return Number == o.Number;
    case RegValueType::String:
    case RegValueType::ExpandString:
        return Text == o.Text;
    case RegValueType::MultiString:
        return Texts == o.Texts;
    case RegValueType::Binary:
        return Data == o.Data;
    }
    return false;
}

// The message is kept twice: as UTF-8 in the base class for what(), and as a QString for callers
// that show or reuse it.
RegistryStoreError::RegistryStoreError(Kind kind, const QString& message, int sysErrno)
    : std::runtime_error(message.toStdString()), FKind(kind), FMessage(message), FErrno(sysErrno)
{
}

// ---------------------------------------------------------------------------
// The tree

namespace {

// The one form in which key names are ordered and matched. findKey and ensureKey both search by
// it; a different folding in one of them would break the binary search.
QString fold(const QString& name)
{
    return name.toCaseFolded();
}

bool isHex(QChar c)
{
    const ushort u = c.unicode();
    return (u >= '0' && u <= '9') || (u >= 'a' && u <= 'f') || (u >= 'A' && u <= 'F');
}

// One key with its sub-keys and values, held by value, so copying a Node copies the whole subtree,
// on which modify relies. Inserting or erasing in Keys may move the siblings, so no pointer to a
// child may be kept across a change to its parent's Keys.
struct Node {
    QString Name;
    std::vector<Node> Keys; // sorted by folded name
    // In the order of insertion. Names are unique regardless of case, which WriteValue and parse
    // ensure by asking findValue first.
    std::vector<std::pair<QString, RegValue>> Values;

    // Null when there is no such key. lower_bound only gives the first key that is not less than
    // the name, hence the second comparison.
    Node* findKey(const QString& name)
    {
        const QString f = fold(name);
        auto it = std::lower_bound(Keys.begin(), Keys.end(), f,
                                   [](const Node& n, const QString& k) { return fold(n.Name) < k; });
        return (it != Keys.end() && fold(it->Name) == f) ? &*it : nullptr;
    }
    // Inserts where the search ended, which keeps Keys sorted. An existing key keeps its spelling:
    // asking for "SOFTWARE" returns the key "Software".
    Node& ensureKey(const QString& name)
    {
        const QString f = fold(name);
        auto it = std::lower_bound(Keys.begin(), Keys.end(), f,
                                   [](const Node& n, const QString& k) { return fold(n.Name) < k; });
        if (it != Keys.end() && fold(it->Name) == f)
            return *it;
        Node n;
        n.Name = name;
        return *Keys.insert(it, std::move(n));
    }
    bool removeKey(const QString& name)
    {
        const QString f = fold(name);
        for (auto it = Keys.begin(); it != Keys.end(); ++it)
            if (fold(it->Name) == f) {
                Keys.erase(it);
                return true;
            }
        return false;
    }
    int findValue(const QString& name) const
    {
        for (int i = 0; i < int(Values.size()); ++i)
            if (Values[i].first.compare(name, Qt::CaseInsensitive) == 0)
                return i;
        return -1;
    }
};

// Empty parts are dropped, so a leading, trailing or doubled backslash makes no difference and an
// empty path names the root. A key name can therefore hold no backslash.
QStringList splitPath(const QString& keyPath)
{
    return keyPath.split('\\', Qt::SkipEmptyParts);
}

// Key paths go into the header lines unescaped, so a line break in a name would split the line and
// damage the file. The callers run this before modify, so a bad name fails before anything is
// locked or written.
void checkKeyNames(const QStringList& parts)
{
    for (const QString& p : parts)
        for (QChar c : p)
            if (c.unicode() < 0x20 || c.unicode() == 0x7f)
                throw RegistryStoreError(RegistryStoreError::InvalidName,
                                         QStringLiteral("The key name \"%1\" holds a control character.")
                                             .arg(QString(p).replace(c, '?')));
}

// --- file format -----------------------------------------------------------
//
//   Harrowmere registry 1
//   [Software\Kov Software\Harrowmere]
//   DatabaseType=dword:5
//   =sz:the key's unnamed value
//   # end of registry
//
// One header line per key (its full path, so empty keys persist), one line per
// value: escaped name, "=", type, ":", escaped data. The closing line shows
// that the file is complete.

const char* const kHeader = "Harrowmere registry 1";
const char* const kTrailer = "# end of registry";

struct TypeName {
    RegValueType type;
    const char* name;
};
// Used in both directions, by writeNode and by parse. The names are part of the file format:
// renaming one makes existing files that use it count as damaged.
const TypeName kTypeNames[] = {
    {RegValueType::Integer, "dword"},
    {RegValueType::Int64, "qword"},
    {RegValueType::String, "sz"},
    {RegValueType::ExpandString, "expand_sz"},
    {RegValueType::MultiString, "multi_sz"},
    {RegValueType::Binary, "hex"},
};

// Makes the text fit on one line of the file. The equals sign is escaped only in names, since
// parse splits at the first unescaped one and leaves later ones to the data: the name "a=b"
// becomes "a\=b".
void escapeInto(QString& out, const QString& text, bool isName)
{
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        const ushort u = c.unicode();
        if (c == '\\')
            out += QLatin1String("\\\\");
        else if (c == '\n')
            out += QLatin1String("\\n");
        else if (c == '\r')
            out += QLatin1String("\\r");
        else if (c == '\t')
            out += QLatin1String("\\t");
        else if (isName && c == '=')
            out += QLatin1String("\\=");
        else if (u < 0x20 || u == 0x7f)
            out += QStringLiteral("\\x%1").arg(u, 2, 16, QChar('0'));
        else if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            out += c;
            out += text[++i];
        } else if (c.isSurrogate()) // a lone half would not survive UTF-8
            out += QStringLiteral("\\u%1").arg(u, 4, 16, QChar('0'));
        else
            out += c;
    }
}

// Parses escaped text; "\0" ends an element of a multi-text (only allowed when
// elements is given).
bool unescape(const QString& in, QString& out, QStringList* elements, QString& error)
{
    out.clear();
    for (int i = 0; i < in.size(); ++i) {
        const QChar c = in[i];
        if (c != '\\') {
            out += c;
            continue;
        }
        if (++i >= in.size()) {
            error = QStringLiteral("a backslash ends the line");
            return false;
        }
        const QChar e = in[i];
        // Takes exactly the given number of hex digits behind the letter on which i stands. For
        // "\x1b" it reads "1b", appends the character 1B and leaves i on the "b", from where the
        // loop steps on. With too few digits or other characters the escape counts as unknown.
        auto hex = [&](int digits) -> bool {
            const QString h = in.mid(i + 1, digits);
            if (h.size() != digits || !std::all_of(h.begin(), h.end(), isHex))
                return false;
            out += QChar(ushort(h.toUInt(nullptr, 16)));
            i += digits;
            return true;
        };
        if (e == '\\' || e == '=')
            out += e;
        else if (e == 'n')
            out += '\n';
        else if (e == 'r')
            out += '\r';
        else if (e == 't')
            out += '\t';
        else if (e == 'x' && hex(2)) {
        } else if (e == 'u' && hex(4)) {
        } else if (e == '0' && elements) {
            // Each "\0" closes one element and starts the next. Text behind the last one stays in
            // out, where parse takes it for an error.
            elements->append(out);
            out.clear();
        } else {
            error = QStringLiteral("unknown escape \"\\%1\"").arg(e);
            return false;
        }
    }
    return true;
}

// Writes the key's header, its values, then its sub-keys by recursion. The values must come before
// the sub-keys, because parse gives a value line to the last header above it.
void writeNode(QString& out, const Node& node, const QString& path)
{
    // The root gets a header only when it holds values. Its "[]" splits into no parts and so leads
    // parse back to the root.
    if (!path.isEmpty() || !node.Values.empty())
        out += '[' + path + "]\n";
    for (const auto& [name, v] : node.Values) {
        escapeInto(out, name, true);
        out += '=';
        for (const TypeName& t : kTypeNames)
            if (t.type == v.Type)
                out += QLatin1String(t.name);
        out += ':';
        switch (v.Type) {
        case RegValueType::Integer:
        case RegValueType::Int64:
            // Both integer types are written as signed decimals, so an Integer with all bits set
            // reads "dword:-1".
            out += QString::number(v.Number);
            break;
        case RegValueType::String:
        case RegValueType::ExpandString:
            escapeInto(out, v.Text, false);
            break;
        case RegValueType::MultiString:
            // Ending each text, rather than separating them, tells an empty list (no data) from a
            // list with one empty text ("\0").
            for (const QString& s : v.Texts) {
                escapeInto(out, s, false);
                out += QLatin1String("\\0");
            }
            break;
        case RegValueType::Binary:
            out += QString::fromLatin1(v.Data.toHex());
            break;
        }
        out += '\n';
    }
    for (const Node& k : node.Keys)
        writeNode(out, k, path.isEmpty() ? k.Name : path + '\\' + k.Name);
}

QByteArray serialize(const Node& root)
{
    QString out = QLatin1String(kHeader) + '\n';
    writeNode(out, root, QString());
    out += QLatin1String(kTrailer) + '\n';
    return out.toUtf8();
}

// Throws a Corrupt error naming the file, the line and what is wrong.
Node parse(const QByteArray& bytes, const QString& fileName)
{
    auto fail = [&](int line, const QString& what) -> RegistryStoreError {
        return RegistryStoreError(RegistryStoreError::Corrupt,
                                  QStringLiteral("The settings file \"%1\" is damaged (line %2: %3).")
                                      .arg(fileName)
                                      .arg(line)
                                      .arg(what));
    };
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder.decode(bytes);
    if (decoder.hasError())
        throw RegistryStoreError(
            RegistryStoreError::Corrupt,
            QStringLiteral("The settings file \"%1\" is damaged (it is not UTF-8 text).").arg(fileName));
    const QStringList lines = text.split('\n');
    // The comparison is exact: a file with another version number or with CRLF line ends already
    // fails on its first line.
    if (lines.isEmpty() || lines[0] != QLatin1String(kHeader))
        throw fail(1, QStringLiteral("no \"%1\" header").arg(QLatin1String(kHeader)));
    Node root;
    Node* current = &root;
    bool ended = false;
    for (int n = 1; n < lines.size(); ++n) {
        const QString& line = lines[n];
        const int lineNo = n + 1;
        // The line feed behind the closing line leaves one empty piece in the split, so empty
        // lines must be accepted here.
        if (ended) {
            if (!line.isEmpty())
                throw fail(lineNo, QStringLiteral("text after the closing line"));
            continue;
        }
        // No value line can be mistaken for this one, as it holds no equals sign.
        if (line == QLatin1String(kTrailer)) {
            ended = true;
            continue;
        }
        if (line.isEmpty())
            continue;
        if (line.startsWith('[') && line.endsWith(']')) {
            const QStringList parts = splitPath(line.mid(1, line.size() - 2));
            // A header gives a full path, so the walk starts at the root again; that also renews
            // the pointer, which an insertion may have made stale. Missing parents are created,
            // and a repeated header just returns to its key.
            current = &root;
            for (const QString& p : parts)
                current = &current->ensureKey(p);
            continue;
        }
        // Finds the first equals sign that is not escaped by stepping over the character behind
        // each backslash. In "a\=b=sz:c" that is index 4, which gives the name "a=b". At index 0
        // the value is the unnamed one.
        int eq = -1;
        for (int i = 0; i < line.size(); ++i) {
            if (line[i] == '\\')
                ++i;
            else if (line[i] == '=') {
                eq = i;
                break;
            }
        }
        if (eq < 0)
            throw fail(lineNo, QStringLiteral("neither a key nor a value"));
        QString name, error;
        if (!unescape(line.left(eq), name, nullptr, error))
            throw fail(lineNo, error);
        const QString rest = line.mid(eq + 1);
        // Type names hold no colon, so the first one ends the type. Further colons belong to the
        // data, where they are not escaped.
        const int colon = rest.indexOf(':');
        const QString typeName = rest.left(colon);
        const QString data = colon < 0 ? QString() : rest.mid(colon + 1);
        const TypeName* type = nullptr;
        for (const TypeName& t : kTypeNames)
            if (colon >= 0 && typeName == QLatin1String(t.name))
                type = &t;
        if (!type)
            throw fail(lineNo, QStringLiteral("unknown value type \"%1\"").arg(typeName));
        RegValue v;
        v.Type = type->type;
        bool ok = true;
        switch (v.Type) {
        case RegValueType::Integer:
            // toInt checks the range as well: 4294967295 does not fit a signed 32-bit number and
            // counts as bad data.
            v.Number = data.toInt(&ok);
            break;
        case RegValueType::Int64:
            v.Number = data.toLongLong(&ok);
            break;
        case RegValueType::String:
        case RegValueType::ExpandString:
            ok = unescape(data, v.Text, nullptr, error);
            break;
        case RegValueType::MultiString: {
            QString tail;
            ok = unescape(data, tail, &v.Texts, error);
            // Leftover text means that the last element was not closed, as in "a\0b".
            if (ok && !tail.isEmpty()) {
                ok = false;
                error = QStringLiteral("a text of the list lacks its \\0");
            }
            break;
        }
        case RegValueType::Binary:
            // Checked before the conversion, because fromHex skips characters that are no hex
            // digits instead of failing. Empty data is valid and gives an empty value.
            ok = data.size() % 2 == 0 && std::all_of(data.begin(), data.end(), isHex);
            v.Data = QByteArray::fromHex(data.toLatin1());
            break;
        }
        if (!ok)
            throw fail(lineNo, error.isEmpty() ? QStringLiteral("bad %1 data").arg(typeName) : error);
        // findValue ignores case, so "Path" and "path" under one key clash, even when they stand
        // below two headers of the same key.
        if (current->findValue(name) >= 0)
            throw fail(lineNo, QStringLiteral("the value \"%1\" appears twice").arg(name));
        current->Values.emplace_back(name, v);
    }
    // A file cut off at a line end would otherwise pass as a smaller but valid tree.
    if (!ended)
        throw fail(lines.size(), QStringLiteral("the file ends before its closing line"));
    return root;
}

QString errnoText(int err)
{
    return QString::fromLocal8Bit(strerror(err));
}

QByteArray enc(const QString& s)
{
    return FileNames::Encode(s);
}

// Closes the lock file on every way out of modify, exceptions included. Closing it is also what
// releases the flock.
struct FdCloser {
    int fd;
    ~FdCloser()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

} // namespace

// ---------------------------------------------------------------------------
// The hive

struct RegistryHive::Impl {
    QString FileName;
    RegScope Scope;
    // Guards the cache and SetAside; FileName and Scope are set once by the constructor and read
    // without it. It is not recursive: the reading methods lock it themselves, while the changing
    // ones leave that to modify.
    mutable QMutex Mutex;
    Node Tree;
    // The file the tree was read from, held open so its inode cannot be
    // reused by a later file while we compare against it.
    int CachedFd = -1;
    struct stat CachedStat {};
    bool HaveFile = false;  // CachedFd/CachedStat valid
    bool Loaded = false;    // Tree reflects the file (or its absence)
    QString CorruptMessage; // non-empty: the cached file is damaged
    // Where the last damaged file was moved; empty as long as this hive has moved none.
    QString SetAside;

    ~Impl()
    {
        if (CachedFd >= 0)
            ::close(CachedFd);
    }

    // Forgets the file but leaves Tree and CorruptMessage as they are, so the callers set both
    // themselves afterwards.
    void dropCache()
    {
        if (CachedFd >= 0)
            ::close(CachedFd);
        CachedFd = -1;
        HaveFile = false;
        Loaded = false;
    }

    // Device and inode tell a file that was replaced, as writeFile does it; size and times tell
    // one that was edited in place. The change time also catches an edit whose modification time
    // was set back.
    static bool sameFile(const struct stat& a, const struct stat& b)
    {
        return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_size == b.st_size &&
               a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec &&
               a.st_ctim.tv_sec == b.st_ctim.tv_sec && a.st_ctim.tv_nsec == b.st_ctim.tv_nsec;
    }

    // Brings Tree up to date with the file; throws when the file is damaged
    // (unless tolerateCorrupt) or cannot be read.
    void refresh(bool tolerateCorrupt = false)
    {
        // Opened anew each time, since another process may have put a different file under this
        // name by a rename.
        const int fd = ::open(enc(FileName).constData(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) {
            const int err = errno;
            // A missing file or folder is an empty store, not an error. Other failures throw and
            // leave the cache as it was.
            if (err != ENOENT && err != ENOTDIR)
                throw RegistryStoreError(
                    RegistryStoreError::Io,
                    QStringLiteral("Cannot read the settings file \"%1\": %2.").arg(FileName, errnoText(err)),
                    err);
            dropCache();
            Tree = Node();
            CorruptMessage.clear();
            Loaded = true;
            return;
        }
        struct stat st {};
        // For an unchanged file the tree, or the remembered CorruptMessage, is used again without
        // reading.
        if (::fstat(fd, &st) == 0 && HaveFile && sameFile(st, CachedStat)) {
            ::close(fd);
        } else {
            QByteArray bytes;
            char buf[65536];
            for (;;) {
                const ssize_t n = ::read(fd, buf, sizeof buf);
                if (n < 0 && errno == EINTR)
                    continue;
                if (n < 0) {
                    const int err = errno;
                    ::close(fd);
                    throw RegistryStoreError(RegistryStoreError::Io,
                                             QStringLiteral("Cannot read the settings file \"%1\": %2.")
                                                 .arg(FileName, errnoText(err)),
                                             err);
                }
                if (n == 0)
                    break;
                bytes.append(buf, n);
            }
            // Reached only when the whole file was read, so a read error above leaves the old
            // cache in place. From here on the descriptor belongs to the cache and must not be
            // closed in this function.
            dropCache();
            CachedFd = fd;
            CachedStat = st;
            HaveFile = true;
            Loaded = true;
            try {
                Tree = parse(bytes, FileName);
                CorruptMessage.clear();
            } catch (const RegistryStoreError& e) {
                // Damage is cached too, as an empty tree with a message, so later reads fail alike
                // without parsing the file again until it changes.
                Tree = Node();
                CorruptMessage = e.Message();
            }
        }
        if (!CorruptMessage.isEmpty() && !tolerateCorrupt)
            throw RegistryStoreError(RegistryStoreError::Corrupt, CorruptMessage);
    }

    // No parts give the root itself, so an empty path exists. The cast is needed because findKey
    // is not const; nothing is changed through it. The result points into Tree and holds only
    // until the next refresh, so callers must keep Mutex while they use it.
    const Node* find(const QStringList& parts) const
    {
        const Node* n = &Tree;
        for (const QString& p : parts) {
            n = const_cast<Node*>(n)->findKey(p);
            if (!n)
                return nullptr;
        }
        return n;
    }

    mode_t fileMode() const { return Scope == RegScope::Machine ? 0640 : 0600; }

    // An existing folder keeps its mode. After mkpath only the innermost folder gets the mode of
    // the scope; parents created along with it do not. mkpath gives no errno, so EACCES is
    // reported for its failures.
    void ensureFolder(const QString& dir)
    {
        if (QFileInfo(dir).isDir())
            return;
        if (!QDir().mkpath(dir))
            throw RegistryStoreError(RegistryStoreError::Io,
                                     QStringLiteral("Cannot create the settings folder \"%1\".").arg(dir),
                                     EACCES);
        ::chmod(enc(dir).constData(), Scope == RegScope::Machine ? 0755 : 0700);
    }

    QString ioFailure(const char* what, int err) const
    {
        return QStringLiteral("Cannot %1 the settings file \"%2\": %3.")
            .arg(QLatin1String(what), FileName, errnoText(err));
    }

    // Moves a damaged file aside; its name says when.
    void setAside()
    {
        const QString base =
            FileName + ".corrupt-" + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-hhmmss"));
        QString target = base;
        // The name is exact to the second, so a further file in the same second gets "-2", then
        // "-3". exists follows links and misses a dangling one, which rename would replace, hence
        // the second test.
        for (int n = 2; QFileInfo::exists(target) || QFileInfo(target).isSymLink(); ++n)
            target = base + '-' + QString::number(n);
        if (::rename(enc(FileName).constData(), enc(target).constData()) != 0) {
            const int err = errno;
            throw RegistryStoreError(RegistryStoreError::Io, ioFailure("set aside the damaged", err), err);
        }
        qWarning("%s The file was moved to \"%s\".", qPrintable(CorruptMessage), qPrintable(target));
        SetAside = target;
        dropCache();
        Tree = Node();
        CorruptMessage.clear();
    }

    // Temporary files are made only under the lock, so any that lie about while
    // we hold it were left by a writer that died.
    void removeStaleTemporaries(const QString& dir)
    {
        const QString prefix = QFileInfo(FileName).fileName() + ".tmp-";
        // Hidden is needed for a settings file whose own name starts with a dot, since its
        // temporaries do too.
        const QStringList stale =
            QDir(dir).entryList({prefix + "*"}, QDir::Files | QDir::Hidden | QDir::System);
        for (const QString& name : stale)
            ::unlink(enc(dir + '/' + name).constData());
    }

    // Applies change to a copy of the current tree and, when it reports a
    // change, writes the copy. The whole step runs under the file lock.
    template <typename F> bool modify(F change)
    {
        // Mutex orders the threads that use this hive; the lock file orders other hives and
        // processes. change runs with both held and must not call a method that locks Mutex, as it
        // would wait forever.
        QMutexLocker locker(&Mutex);
        const QString dir = QFileInfo(FileName).absolutePath();
        ensureFolder(dir);
        // A separate file is locked because the settings file is replaced by rename: a lock on it
        // would stay with the old inode while the next writer locks the new one.
        const QString lockName = FileName + ".lock";
        // Every administrator must be able to open the (empty) lock file of the
        // machine scope, whatever the umask of the one who made it.
        const mode_t lockMode = Scope == RegScope::Machine ? 0644 : 0600;
        const int lockFd = ::open(enc(lockName).constData(), O_RDONLY | O_CREAT | O_CLOEXEC, lockMode);
        struct stat lockStat {};
        // open takes the umask off the mode, so the mode is set again when it differs. This is
        // tried only by the file's owner; others use the lock file as they find it.
        if (lockFd >= 0 && ::fstat(lockFd, &lockStat) == 0 && lockStat.st_uid == ::geteuid() &&
            (lockStat.st_mode & 0777) != lockMode)
            ::fchmod(lockFd, lockMode);
        if (lockFd < 0) {
            const int err = errno;
            throw RegistryStoreError(RegistryStoreError::Io, ioFailure("lock", err), err);
        }
        FdCloser lockCloser{lockFd};
        while (::flock(lockFd, LOCK_EX) != 0) {
            if (errno != EINTR) {
                const int err = errno;
                throw RegistryStoreError(RegistryStoreError::Io, ioFailure("lock", err), err);
            }
        }
        // Read again under the lock, so that the change builds on what other processes wrote last
        // instead of undoing it.
        refresh(true);
        if (!CorruptMessage.isEmpty())
            setAside();
        // Working on a copy keeps Tree in step with the file when change gives up halfway or
        // writeFile throws. When change returns false nothing is written, though a damaged file
        // has been moved aside by then.
        Node copy = Tree;
        if (!change(copy))
            return false;
        removeStaleTemporaries(dir);
        writeFile(dir, copy);
        return true;
    }

    void writeFile(const QString& dir, const Node& tree)
    {
        const QByteArray bytes = serialize(tree);
        // Made beside the settings file, because rename cannot cross file systems. mkostemp puts
        // the final name into tmpl. The prefix must match the one in removeStaleTemporaries.
        QByteArray tmpl = enc(FileName + ".tmp-XXXXXX");
        const int fd = ::mkostemp(tmpl.data(), O_CLOEXEC);
        if (fd < 0) {
            const int err = errno;
            throw RegistryStoreError(RegistryStoreError::Io, ioFailure("write", err), err);
        }
        // Until done is set, leaving by an exception closes and removes the temporary file.
        // Afterwards the descriptor lives on as CachedFd.
        bool done = false;
        auto cleanup = qScopeGuard([&] {
            if (!done) {
                ::close(fd);
                ::unlink(tmpl.constData());
            }
        });
        // The machine store holds connection strings with passwords: only its
        // owner and the administrators' group may read it, whatever mode an
        // older file had. The group is the one an administrator gave the file,
        // or for a new file the group of the settings folder (the
        // administrators' group), so that every administrator can read it.
        struct stat old {};
        struct stat folder {};
        // This value means that no group was found: fchown is then skipped and the file keeps the
        // group it was created with.
        gid_t group = gid_t(-1);
        if (::stat(enc(FileName).constData(), &old) == 0)
            group = old.st_gid;
        else if (Scope == RegScope::Machine && ::stat(enc(dir).constData(), &folder) == 0)
            group = folder.st_gid;
        // The group is set before the mode: mkostemp creates the file with 0600, so the group's
        // read bit is added only after the group was chosen.
        if (group != gid_t(-1) && ::fchown(fd, uid_t(-1), group) != 0) {
            // Not a member of that group: the new file keeps ours.
        }
        ::fchmod(fd, fileMode());
        qsizetype written = 0;
        while (written < bytes.size()) {
            const ssize_t n = ::write(fd, bytes.constData() + written, size_t(bytes.size() - written));
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0) {
                const int err = errno;
                throw RegistryStoreError(RegistryStoreError::Io, ioFailure("write", err), err);
            }
            // write may take fewer bytes than asked, so the next round goes on behind them.
            written += n;
        }
        // The data must reach the disk before the name points to it; otherwise a crash could leave
        // an empty or cut file under the final name.
        if (::fsync(fd) != 0 || ::rename(tmpl.constData(), enc(FileName).constData()) != 0) {
            const int err = errno;
            throw RegistryStoreError(RegistryStoreError::Io, ioFailure("write", err), err);
        }
        // Makes the rename itself last through a crash. Failures are ignored here, as the new file
        // is already in place.
        const int dirFd = ::open(enc(dir).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (dirFd >= 0) {
            ::fsync(dirFd);
            ::close(dirFd);
        }
        // The file we just wrote is what the next read compares against.
        done = true;
        dropCache();
        CachedFd = fd;
        ::fstat(fd, &CachedStat);
        HaveFile = true;
        Loaded = true;
        Tree = tree;
        CorruptMessage.clear();
    }
};

RegistryHive::RegistryHive(const QString& fileName, RegScope scope) : d(std::make_unique<Impl>())
{
    // Made absolute once, so a later change of the working directory does not lead to another
    // file.
    d->FileName = QFileInfo(fileName).absoluteFilePath();
    d->Scope = scope;
}

RegistryHive::~RegistryHive() = default;

// Hands out one hive for each scope and absolute path, so its users share one cache and one mutex.
// The map keeps a reference of its own, so a hive made here lives until the process ends.
std::shared_ptr<RegistryHive> RegistryHive::Shared(const QString& fileName, RegScope scope)
{
    static QMutex mutex;
    static std::map<std::pair<int, QString>, std::shared_ptr<RegistryHive>> hives;
    const QString file = QFileInfo(fileName).absoluteFilePath();
    QMutexLocker locker(&mutex);
    auto& hive = hives[{int(scope), file}];
    if (!hive)
        hive = std::make_shared<RegistryHive>(file, scope);
    return hive;
}

const QString& RegistryHive::FileName() const
{
    return d->FileName;
}
RegScope RegistryHive::Scope() const
{
    return d->Scope;
}

bool RegistryHive::KeyExists(const QString& keyPath)
{
    QMutexLocker locker(&d->Mutex);
    d->refresh();
    return d->find(splitPath(keyPath)) != nullptr;
}

// Returns a copy, which outlives the lock and the next refresh. A missing key or value gives
// nullopt; a damaged or unreadable file throws.
std::optional<RegValue> RegistryHive::ReadValue(const QString& keyPath, const QString& name)
{
    QMutexLocker locker(&d->Mutex);
    d->refresh();
    const Node* n = d->find(splitPath(keyPath));
    if (!n)
        return std::nullopt;
    const int i = n->findValue(name);
    if (i < 0)
        return std::nullopt;
    return n->Values[i].second;
}

// The names come in the sorted order of Keys, not in that of creation. A missing key gives an
// empty list, just like a key without sub-keys.
QStringList RegistryHive::SubKeyNames(const QString& keyPath)
{
    QMutexLocker locker(&d->Mutex);
    d->refresh();
    QStringList out;
    if (const Node* n = d->find(splitPath(keyPath)))
        for (const Node& k : n->Keys)
            out << k.Name;
    return out;
}

QStringList RegistryHive::ValueNames(const QString& keyPath)
{
    QMutexLocker locker(&d->Mutex);
    d->refresh();
    QStringList out;
    if (const Node* n = d->find(splitPath(keyPath)))
        for (const auto& v : n->Values)
            out << v.first;
    return out;
}

void RegistryHive::CreateKey(const QString& keyPath)
{
    const QStringList parts = splitPath(keyPath);
    checkKeyNames(parts);
    d->modify([&](Node& root) {
        Node* n = &root;
        bool changed = false;
        // Missing parents are created on the way. When the whole path exists already, no change is
        // reported and the file is not rewritten.
        for (const QString& p : parts) {
            Node* next = n->findKey(p);
            if (!next) {
                next = &n->ensureKey(p);
                changed = true;
            }
            n = next;
        }
        return changed;
    });
}

void RegistryHive::WriteValue(const QString& keyPath, const QString& name, const RegValue& value)
{
    const QStringList parts = splitPath(keyPath);
    checkKeyNames(parts);
    d->modify([&](Node& root) {
        Node* n = &root;
        for (const QString& p : parts)
            n = &n->ensureKey(p);
        const int i = n->findValue(name);
        if (i >= 0)
            n->Values[i].second = value; // the name keeps the case it was first written with
        else
            n->Values.emplace_back(name, value);
        // Reported even when the value was equal before, so each call rewrites the file.
        return true;
    });
}

// True only when the value was there. The key stays, even when this was its last value.
bool RegistryHive::DeleteValue(const QString& keyPath, const QString& name)
{
    const QStringList parts = splitPath(keyPath);
    return d->modify([&](Node& root) {
        Node* n = &root;
        for (const QString& p : parts)
            if (!(n = n->findKey(p)))
                return false;
        const int i = n->findValue(name);
        if (i < 0)
            return false;
        n->Values.erase(n->Values.begin() + i);
        return true;
    });
}

bool RegistryHive::DeleteKey(const QString& keyPath)
{
    const QStringList parts = splitPath(keyPath);
    // An empty path names the root, which has no parent to be removed from.
    if (parts.isEmpty())
        return false;
    return d->modify([&](Node& root) {
        Node* n = &root;
        // Stops at the parent, because removeKey erases the child from its parent's list, together
        // with everything below it.
        for (int i = 0; i + 1 < parts.size(); ++i)
            if (!(n = n->findKey(parts[i])))
                return false;
        return n->removeKey(parts.last());
    });
}

// Checks beforehand what modify will need, without creating anything. The answer can be outdated
// by the time of a write, which still has to handle its own errors.
bool RegistryHive::IsWritable() const
{
    const QFileInfo file(d->FileName);
    QString dir = file.absolutePath();
    // A missing folder is no obstacle, as ensureFolder would create it; what counts then is the
    // nearest existing folder above it.
    while (!QFileInfo::exists(dir)) {
        const QString parent = QFileInfo(dir).absolutePath();
        if (parent == dir)
            return false;
        dir = parent;
    }
    if (!QFileInfo(dir).isDir())
        return false;
    const QByteArray dirName = enc(dir);
    // The lock file, the temporary file and the rename need rights on the folder. The write bit of
    // the settings file is not asked for, since the file is replaced and not written to.
    if (::access(dirName.constData(), W_OK | X_OK) != 0)
        return false;
    struct stat fst {};
    if (::stat(enc(d->FileName).constData(), &fst) == 0) {
        // modify reads the present file before it changes anything, so an unreadable one stops it.
        if (::access(enc(d->FileName).constData(), R_OK) != 0)
            return false;
        // In a sticky folder only the owners may replace the file.
        struct stat dst {};
        const uid_t me = ::geteuid();
        if (::stat(dirName.constData(), &dst) == 0 && (dst.st_mode & S_ISVTX) && me != 0 &&
            fst.st_uid != me && dst.st_uid != me)
            return false;
    }
    return true;
}

QString RegistryHive::SetAsideFileName() const
{
    QMutexLocker locker(&d->Mutex);
    return d->SetAside;
}

#include "playerdata/PlayerPrefsFormat.h"

#include <zlib.h>

#include <cstring>

#include "platform/BitCast.h"

namespace {

constexpr char kMagic[8] = {'M', 'L', 'P', 'R', 'E', 'F', 'S', '\0'};
constexpr std::string_view kRecordName = "PlayerPrefsData";
constexpr size_t kHeaderSize = sizeof kMagic + 4 + 8;
constexpr size_t kChecksumSize = 4;

uint32_t Crc32(std::string_view bytes) {
    uLong crc = crc32(0L, Z_NULL, 0);
    // zlib takes lengths as uInt; feed large buffers in pieces.
    const auto* p = reinterpret_cast<const Bytef*>(bytes.data());
    size_t left = bytes.size();
    while (left > 0) {
        uInt chunk = left > (1u << 30) ? (1u << 30) : uInt(left);
        crc = crc32(crc, p, chunk);
        p += chunk;
        left -= chunk;
    }
    return uint32_t(crc);
}

class Writer {
public:
    std::string out;

    void U32(uint32_t v) {
        const char b[4] = {char(v & 0xFF), char((v >> 8) & 0xFF), char((v >> 16) & 0xFF), char(v >> 24)};
        out.append(b, 4);
    }
    void U64(uint64_t v) {
        U32(uint32_t(v));
        U32(uint32_t(v >> 32));
    }
    void Text(std::string_view s) {
        U32(uint32_t(s.size()));
        out.append(s);
    }
    void PatchU64(size_t at, uint64_t v) {
        for (int i = 0; i < 8; ++i) out[at + i] = char((v >> (8 * i)) & 0xFF);
    }
};

size_t EncodedSize(const PlayerPrefsData& d) {
    size_t n = kHeaderSize + 4 + kRecordName.size() + 16 + kChecksumSize;
    for (const auto& [key, value] : d.intDict) n += 8 + key.size();
    for (const auto& [key, value] : d.floatDict) n += 8 + key.size();
    for (const auto& [key, value] : d.stringDict) n += 8 + key.size() + value.size();
    for (const auto& [key, list] : d.stringListDict) {
        n += 8 + key.size();
        if (list)
            for (const auto& item : *list) n += 4 + item.size();
    }
    return n;
}

// Reads from a record whose checksum already matched; still bounds every read so that a
// record that passes the checksum by chance cannot make it read past the end or allocate
// more than the file could hold.
class Reader {
public:
    explicit Reader(std::string_view bytes) : bytes_(bytes) {}

    bool U32(uint32_t& v) {
        if (bytes_.size() - pos_ < 4) return false;
        v = 0;
        for (int i = 0; i < 4; ++i) v |= uint32_t(uint8_t(bytes_[pos_ + i])) << (8 * i);
        pos_ += 4;
        return true;
    }
    bool Text(std::string& s) {
        uint32_t n;
        if (!U32(n) || bytes_.size() - pos_ < n) return false;
        s.assign(bytes_.substr(pos_, n));
        pos_ += n;
        return true;
    }
    // An entry count is plausible only if every entry could hold its smallest form.
    bool Count(uint32_t& n, size_t minEntrySize) {
        return U32(n) && n <= (bytes_.size() - pos_) / minEntrySize;
    }
    bool AtEnd() const { return pos_ == bytes_.size(); }

private:
    std::string_view bytes_;
    size_t pos_ = 0;
};

bool ReadRecord(Reader& r, PlayerPrefsData& d) {
    uint32_t n;
    std::string key;
    if (!r.Count(n, 8)) return false;
    for (uint32_t i = 0; i < n; ++i) {
        uint32_t v;
        if (!r.Text(key) || !r.U32(v)) return false;
        d.intDict[key] = int32_t(v);
    }
    if (!r.Count(n, 8)) return false;
    for (uint32_t i = 0; i < n; ++i) {
        uint32_t bits;
        if (!r.Text(key) || !r.U32(bits)) return false;
        float f;
        std::memcpy(&f, &bits, sizeof f);
        d.floatDict[key] = f;
    }
    if (!r.Count(n, 8)) return false;
    for (uint32_t i = 0; i < n; ++i) {
        std::string value;
        if (!r.Text(key) || !r.Text(value)) return false;
        d.stringDict[key] = std::move(value);
    }
    if (!r.Count(n, 8)) return false;
    for (uint32_t i = 0; i < n; ++i) {
        uint32_t count;
        if (!r.Text(key) || !r.Count(count, 4)) return false;
        auto list = std::make_shared<std::vector<std::string>>();
        list->reserve(count);
        for (uint32_t j = 0; j < count; ++j) {
            std::string item;
            if (!r.Text(item)) return false;
            list->push_back(std::move(item));
        }
        d.stringListDict[key] = std::move(list);
    }
    return r.AtEnd();
}

}  // namespace

bool SameContents(const PlayerPrefsData& a, const PlayerPrefsData& b) {
    if (a.intDict != b.intDict || a.stringDict != b.stringDict) return false;
    if (a.floatDict.size() != b.floatDict.size() || a.stringListDict.size() != b.stringListDict.size())
        return false;
    for (auto ia = a.floatDict.begin(), ib = b.floatDict.begin(); ia != a.floatDict.end(); ++ia, ++ib) {
        if (ia->first != ib->first || ml::BitCast<uint32_t>(ia->second) != ml::BitCast<uint32_t>(ib->second))
            return false;
    }
    static const std::vector<std::string> kEmpty;
    for (auto ia = a.stringListDict.begin(), ib = b.stringListDict.begin(); ia != a.stringListDict.end();
         ++ia, ++ib) {
        const auto& la = ia->second ? *ia->second : kEmpty;
        const auto& lb = ib->second ? *ib->second : kEmpty;
        if (ia->first != ib->first || la != lb) return false;
    }
    return true;
}

std::string PlayerPrefsFormat::Encode(const PlayerPrefsData& d) {
    Writer w;
    w.out.reserve(EncodedSize(d));
    w.out.append(kMagic, sizeof kMagic);
    w.U32(kVersion);
    w.U64(0);  // record length, filled in below
    w.Text(kRecordName);
    w.U32(uint32_t(d.intDict.size()));
    for (const auto& [key, value] : d.intDict) {
        w.Text(key);
        w.U32(uint32_t(value));
    }
    w.U32(uint32_t(d.floatDict.size()));
    for (const auto& [key, value] : d.floatDict) {
        uint32_t bits;
        std::memcpy(&bits, &value, sizeof bits);
        w.Text(key);
        w.U32(bits);
    }
    w.U32(uint32_t(d.stringDict.size()));
    for (const auto& [key, value] : d.stringDict) {
        w.Text(key);
        w.Text(value);
    }
    w.U32(uint32_t(d.stringListDict.size()));
    for (const auto& [key, list] : d.stringListDict) {
        w.Text(key);
        w.U32(list ? uint32_t(list->size()) : 0);
        if (list) {
            for (const auto& item : *list) w.Text(item);
        }
    }
    w.PatchU64(sizeof kMagic + 4, w.out.size() - kHeaderSize);
    w.U32(Crc32(w.out));
    return std::move(w.out);
}

PlayerPrefsFormat::Result PlayerPrefsFormat::Decode(std::string_view bytes) {
    Result result;
    if (bytes.size() < kHeaderSize + kChecksumSize || std::memcmp(bytes.data(), kMagic, sizeof kMagic) != 0) {
        return result;
    }
    Reader header(bytes.substr(sizeof kMagic, 12));
    uint32_t version, lengthLow, lengthHigh;
    header.U32(version);
    header.U32(lengthLow);
    header.U32(lengthHigh);
    // A later format may lay out everything after the version differently.
    if (version > kVersion) {
        result.status = Status::NewerVersion;
        return result;
    }
    const uint64_t length = uint64_t(lengthLow) | (uint64_t(lengthHigh) << 32);
    if (version == 0 || length != bytes.size() - kHeaderSize - kChecksumSize) return result;

    const std::string_view covered = bytes.substr(0, bytes.size() - kChecksumSize);
    uint32_t stored;
    Reader tail(bytes.substr(covered.size()));
    tail.U32(stored);
    if (stored != Crc32(covered)) return result;

    Reader r(bytes.substr(kHeaderSize, size_t(length)));
    std::string name;
    if (!r.Text(name)) return result;
    if (name != kRecordName) {
        result.status = Status::WrongRecord;
        return result;
    }
    PlayerPrefsData data;
    if (!ReadRecord(r, data)) return result;
    result.status = Status::Ok;
    result.data = std::move(data);
    return result;
}

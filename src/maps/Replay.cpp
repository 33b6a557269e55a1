/*
 * Turns a Replay into one block of bytes and back. Encode lays the fields out with Payload,
 * compresses them with zlib and puts a header with sizes and a CRC in front; Decode checks the
 * header and CRC before it unpacks, then leaves the field checks to ReadPayload. Payload and
 * ReadPayload must list the same fields in the same order and widths. MapDocumentHash stands apart
 * and gives the number that ties a replay to its map.
 */
#include "maps/Replay.h"

#include <zlib.h>

#include <cstring>

namespace {

constexpr char kMagic[4] = {'M', 'L', 'R', 'P'};
// Comes to 20 bytes. Decode refuses shorter input first, so its reads of the 16 bytes after the
// magic cannot run out.
constexpr size_t kHeader = 4 + 2 + 2 + 4 + 4 + 4;  // magic, format, spare, sizes, checksum

class Writer {
public:
    template <class T>
    void Put(T v) {
        // Copies the bytes as they lie in memory, so the argument's type sets the width in the
        // file; callers cast sizes and enums to pin it.
        char b[sizeof v];
        std::memcpy(b, &v, sizeof v);
        out.append(b, sizeof v);
    }
    void Text(const std::string& s) {
        Put(static_cast<uint32_t>(s.size()));
        out += s;
    }
    std::string out;
};

class Reader {
public:
    explicit Reader(std::string_view in) : in_(in) {}
    template <class T>
    bool Get(T& v) {
        // at_ stays at or below the size, so the subtraction cannot wrap; a failed read leaves v
        // and at_ as they were.
        if (in_.size() - at_ < sizeof v) return false;
        std::memcpy(&v, in_.data() + at_, sizeof v);
        at_ += sizeof v;
        return true;
    }
    bool Text(std::string& s) {
        uint32_t n = 0;
        if (!Get(n) || n > Replay::kMaxText || in_.size() - at_ < n) return false;
        s.assign(in_.data() + at_, n);
        at_ += n;
        return true;
    }
    // A count that the rest of the bytes can hold, at `each` bytes an entry, within `limit`.
    bool Count(uint32_t& n, size_t each, size_t limit) {
        // The caller sizes a vector from n, so n must be backed by bytes really present: 4 events
        // of 25 bytes need 100, and with 99 left the count is refused.
        return Get(n) && n <= limit && static_cast<size_t>(n) * each <= in_.size() - at_;
    }
    bool AtEnd() const { return at_ == in_.size(); }

private:
    std::string_view in_;
    size_t at_ = 0;
};

uint32_t Crc(std::string_view bytes) {
    return static_cast<uint32_t>(
        crc32(0, reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(bytes.size())));
}

std::string Payload(const Replay& r) {
    Writer w;
    w.Text(r.gameVersion);
    w.Put(r.mapHash);
    w.Put(r.category);
    w.Put(r.level);
    w.Put(static_cast<uint8_t>(r.playerMap));
    w.Text(r.mapId);
    w.Text(r.mapName);
    for (uint64_t s : r.randomState) w.Put(s);
    for (int32_t s : r.skills) w.Put(s);
    for (int32_t p : r.perks) w.Put(p);
    w.Put(r.recordedAt);
    w.Put(static_cast<uint8_t>(r.result));
    w.Put(static_cast<int32_t>(r.winner));
    w.Put(r.gameSeconds);
    // Steps of one frame rate differ in their last bits only: each delta as the change of its
    // bits from the one before packs well.
    w.Put(static_cast<uint32_t>(r.deltas.size()));
    uint32_t previous = 0;
    for (float d : r.deltas) {
        uint32_t bits = 0;
        std::memcpy(&bits, &d, sizeof bits);
        // The first delta is stored whole, as XOR with 0. Two steps of 0.5 (bits 0x3F000000) give
        // 0x3F000000 and then 0.
        w.Put(bits ^ previous);
        previous = bits;
    }
    w.Put(static_cast<uint32_t>(r.events.size()));
    for (const Replay::Event& e : r.events) {
        // An event takes 4+1+4+4+4+4+4 = 25 bytes and a checkpoint 12, the sizes ReadPayload
        // passes to Count; a new field must change both places.
        w.Put(e.step);
        w.Put(static_cast<uint8_t>(e.kind));
        w.Put(e.a);
        w.Put(e.b);
        w.Put(e.share);
        w.Put(e.x);
        w.Put(e.y);
    }
    w.Put(static_cast<uint32_t>(r.checkpoints.size()));
    for (const Replay::Checkpoint& c : r.checkpoints) {
        w.Put(c.step);
        w.Put(c.hash);
    }
    return w.out;
}

bool Fail(std::string* why, const char* reason) {
    if (why) *why = reason;
    return false;
}

bool ReadPayload(std::string_view bytes, Replay& r, std::string* why) {
    Reader in(bytes);
    uint8_t playerMap = 0, result = 0;
    int32_t winner = 0;
    if (!in.Text(r.gameVersion) || !in.Get(r.mapHash) || !in.Get(r.category) || !in.Get(r.level) ||
        !in.Get(playerMap) || !in.Text(r.mapId) || !in.Text(r.mapName))
        return Fail(why, "the map is not named");
    for (uint64_t& s : r.randomState)
        if (!in.Get(s)) return Fail(why, "cut short");
    for (int32_t& s : r.skills)
        if (!in.Get(s)) return Fail(why, "cut short");
    for (int32_t& p : r.perks)
        if (!in.Get(p)) return Fail(why, "cut short");
    if (!in.Get(r.recordedAt) || !in.Get(result) || !in.Get(winner) || !in.Get(r.gameSeconds))
        return Fail(why, "cut short");
    // Tested as plain integers, before the casts below turn them into enum values.
    if (result > static_cast<uint8_t>(Replay::Result::Decided) || winner < 0 || winner >= kTeamCount)
        return Fail(why, "an unknown result");
    r.playerMap = playerMap != 0;
    r.result = static_cast<Replay::Result>(result);
    r.winner = static_cast<Team>(winner);
    uint32_t n = 0;
    if (!in.Count(n, 4, Replay::kMaxSteps)) return Fail(why, "too many steps");
    r.deltas.resize(n);
    uint32_t previous = 0;
    for (float& d : r.deltas) {
        uint32_t bits = 0;
        // The result of Get goes unchecked here and in the two loops below because Count has
        // already proved that n whole entries are there.
        in.Get(bits);
        // Undoes Payload's XOR: 0x3F000000 and then 0 give 0.5 twice. The range test below is
        // written as a negation so that NaN, which fails both comparisons, is refused too.
        previous ^= bits;
        std::memcpy(&d, &previous, sizeof d);
        // A step is a frame of game time: never negative, never more than the slowest frame
        // at the fastest speed.
        if (!(d >= 0 && d <= 10)) return Fail(why, "a step of impossible length");
    }
    if (!in.Count(n, 25, Replay::kMaxEvents)) return Fail(why, "too many commands");
    r.events.resize(n);
    uint32_t last = 0;
    for (Replay::Event& e : r.events) {
        uint8_t kind = 0;
        in.Get(e.step);
        in.Get(kind);
        in.Get(e.a);
        in.Get(e.b);
        in.Get(e.share);
        in.Get(e.x);
        in.Get(e.y);
        if (kind < 1 || kind > static_cast<uint8_t>(Replay::Event::Kind::Resume))
            return Fail(why, "an unknown command");
        e.kind = static_cast<Replay::Event::Kind>(kind);
        // Commands may share a step but not go back, and each must name an existing delta, so a
        // replay without steps can hold no events.
        if (e.step < last || e.step >= r.deltas.size()) return Fail(why, "commands out of order");
        last = e.step;
    }
    if (!in.Count(n, 12, Replay::kMaxSteps)) return Fail(why, "too many checkpoints");
    r.checkpoints.resize(n);
    last = 0;
    for (Replay::Checkpoint& c : r.checkpoints) {
        in.Get(c.step);
        in.Get(c.hash);
        if (c.step < last || c.step >= r.deltas.size()) return Fail(why, "checkpoints out of order");
        last = c.step;
    }
    if (!in.AtEnd()) return Fail(why, "bytes after the end");
    return true;
}

}  // namespace

const char* Replay::CurrentVersion() {
    return MARCHLANDS_VERSION;
}

std::string Replay::Encode() const {
    const std::string raw = Payload(*this);
    uLongf packedSize = compressBound(static_cast<uLong>(raw.size()));
    std::string packed(packedSize, '\0');
    // zlib sets packedSize to the length it used, and the string is cut to that. A failure yields
    // an empty string, which Keep takes as nothing to write.
    if (compress2(reinterpret_cast<Bytef*>(packed.data()), &packedSize,
                  reinterpret_cast<const Bytef*>(raw.data()), static_cast<uLong>(raw.size()),
                  Z_BEST_COMPRESSION) != Z_OK)
        return {};
    packed.resize(packedSize);
    Writer w;
    w.out.append(kMagic, 4);
    w.Put(kFormat);
    w.Put(uint16_t{0});
    w.Put(static_cast<uint32_t>(packed.size()));
    w.Put(static_cast<uint32_t>(raw.size()));
    w.Put(Crc(packed));
    return w.out + packed;
}

std::optional<Replay> Replay::Decode(std::string_view bytes, std::string* why) {
    if (bytes.size() < kHeader || std::memcmp(bytes.data(), kMagic, 4) != 0) {
        Fail(why, "not a replay");
        return std::nullopt;
    }
    Reader head(bytes.substr(4, kHeader - 4));
    uint16_t format = 0, spare = 0;
    uint32_t packedSize = 0, rawSize = 0, crc = 0;
    head.Get(format);
    head.Get(spare);
    head.Get(packedSize);
    head.Get(rawSize);
    head.Get(crc);
    // Asked before the damage tests so that a newer format gets its own message.
    if (format > kFormat) {
        Fail(why, "recorded by a newer version of the game");
        return std::nullopt;
    }
    const std::string_view packed = bytes.substr(kHeader);
    // rawSize is held to kMaxBytes before a string of that size is allocated.
    if (format != kFormat || spare != 0 || packed.size() != packedSize || rawSize > kMaxBytes ||
        Crc(packed) != crc) {
        Fail(why, "damaged");
        return std::nullopt;
    }
    std::string raw(rawSize, '\0');
    // Goes in as the room available and comes out as the bytes written; output shorter than the
    // header states is refused.
    uLongf got = rawSize;
    if (uncompress(reinterpret_cast<Bytef*>(raw.data()), &got, reinterpret_cast<const Bytef*>(packed.data()),
                   packedSize) != Z_OK ||
        got != rawSize) {
        Fail(why, "damaged");
        return std::nullopt;
    }
    Replay r;
    if (!ReadPayload(raw, r, why)) return std::nullopt;
    return r;
}

uint64_t MapDocumentHash(std::string_view document) {
    uint64_t h = 1469598103934665603ull;
    // The unsigned char keeps bytes above 127 from being sign-extended. Replays and the names of
    // best files carry this hash, so changing a constant would cut kept ones off from their maps.
    for (unsigned char c : document) h = (h ^ c) * 1099511628211ull;
    return h;
}

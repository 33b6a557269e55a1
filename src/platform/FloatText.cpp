#include "platform/FloatText.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace ml {

namespace {

// Shortest decimal digits of a float (no leading or trailing zeros) and the power of ten of the
// first one: value = 0.d1d2d3... x 10^(exponent + 1).
struct Digits {
    char digits[16] = {};
    int count = 0;
    int exponent = 0;
};

// d.ddd...e±x with `precision` digits after the point, correctly rounded by printf, split up.
Digits Scientific(double value, int precision) {
    char text[48];
    std::snprintf(text, sizeof text, "%.*e", precision, value);
    Digits d;
    const char* p = text;
    for (; *p && *p != 'e'; ++p)
        if (*p >= '0' && *p <= '9') d.digits[d.count++] = *p;
    d.exponent = std::atoi(p + 1);
    return d;
}

bool ReadsBack(const Digits& d, float value) {
    char text[48];
    std::snprintf(text, sizeof text, "%c.%.*se%d", d.digits[0], d.count - 1, d.digits + 1, d.exponent);
    return std::strtof(text, nullptr) == value;
}

// The digits one unit up or down in the last place (carry and borrow through the others).
Digits Neighbour(Digits d, int step) {
    int i = d.count - 1;
    if (step > 0) {
        while (i >= 0 && d.digits[i] == '9') d.digits[i--] = '0';
        if (i < 0) {
            std::memmove(d.digits + 1, d.digits, size_t(d.count));
            d.digits[0] = '1';
            d.exponent += 1;  // 9.99 -> 10.0: one digit more in front, keep the count
        } else {
            ++d.digits[i];
        }
    } else {
        while (i >= 0 && d.digits[i] == '0') d.digits[i--] = '9';
        if (i < 0) return d;
        --d.digits[i];
        if (d.digits[0] == '0') {  // 1.00 -> 0.99: one digit less in front
            std::memmove(d.digits, d.digits + 1, size_t(d.count));
            d.digits[d.count - 1] = '9';
            d.exponent -= 1;
        }
    }
    return d;
}

// Distance from the value, compared through long double text arithmetic is not needed: the
// candidates are at most one unit in the last place apart, so the nearer one is the printf
// rounding itself unless that one does not read back.
Digits ShortestDigits(float value) {
    const double v = value;
    for (int precision = 0; precision < 9; ++precision) {
        Digits nearest = Scientific(v, precision);
        if (ReadsBack(nearest, value)) return nearest;
        // Next to a power of two the values that read back lie unevenly about the float, and
        // the nearest text of this length may miss while its neighbour hits.
        for (int step : {-1, 1}) {
            Digits other = Neighbour(nearest, step);
            if (other.count == precision + 1 && ReadsBack(other, value)) return other;
        }
    }
    return Scientific(v, 8);
}

void Trim(Digits& d) {
    while (d.count > 1 && d.digits[d.count - 1] == '0') --d.count;
}

}  // namespace

std::string FloatText::ShortestPortable(float value) {
    if (std::isnan(value)) return std::signbit(value) ? "-nan" : "nan";
    std::string out = std::signbit(value) ? "-" : "";
    if (std::isinf(value)) return out + "inf";
    if (value == 0) return out + "0";
    Digits d = ShortestDigits(std::fabs(value));
    Trim(d);
    const int n = d.count, e = d.exponent;
    // Scientific: d[.ddd]e±XX, the exponent at least two digits.
    const int exponentDigits = std::abs(e) >= 100 ? 3 : 2;
    const int scientificLength = n + (n > 1 ? 1 : 0) + 2 + exponentDigits;
    // Fixed: the integer part in full (exact for whole floats), or 0.000ddd, or dd.ddd.
    const int fixedLength = e >= n - 1 ? e + 1 : e >= 0 ? n + 1 : n + 1 - e;
    if (scientificLength < fixedLength) {
        out += d.digits[0];
        if (n > 1) {
            out += '.';
            out.append(d.digits + 1, size_t(n - 1));
        }
        char exponent[16];
        std::snprintf(exponent, sizeof exponent, "e%c%02d", e < 0 ? '-' : '+', std::abs(e));
        return out + exponent;
    }
    if (e >= n - 1) {
        // A whole number: its exact digits (as many as the shortest ones padded with zeros).
        char text[48];
        std::snprintf(text, sizeof text, "%.0f", double(std::fabs(value)));
        return out + text;
    }
    if (e >= 0) {
        const int whole = e + 1;  // digits before the point
        out.append(d.digits, size_t(whole));
        out += '.';
        return out.append(d.digits + whole, size_t(n - whole));
    }
    out += "0.";
    out.append(size_t(-e - 1), '0');
    return out.append(d.digits, size_t(n));
}

std::string FloatText::Shortest(float value) {
#if defined(__cpp_lib_to_chars)
    char text[32];
    auto r = std::to_chars(text, text + sizeof text, value);
    return std::string(text, r.ptr);
#else
    return ShortestPortable(value);
#endif
}

bool FloatText::ParseDouble(const char* first, const char* last, double& out) {
#if defined(__cpp_lib_to_chars)
    auto [end, ec] = std::from_chars(first, last, out);
    return ec == std::errc() && end == last;
#else
    // strtod reads more forms than the JSON number: those are refused before it sees them.
    if (first == last || *first == '+' || *first == ' ' || std::memchr(first, 'x', size_t(last - first)) ||
        std::memchr(first, 'X', size_t(last - first)))
        return false;
    std::string text(first, last);
    char* end = nullptr;
    errno = 0;
    const double v = std::strtod(text.c_str(), &end);
    if (end != text.c_str() + text.size() || (errno == ERANGE && std::isinf(v))) return false;
    out = v;
    return true;
#endif
}

}  // namespace ml

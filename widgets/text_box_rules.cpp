/*
 * Implements the text box's number, key, paste, clamp, wheel and layout decisions as functions of
 * their arguments alone. Number reading drops or trims blanks, then ScanNumber finds the longest
 * numeric prefix and ParseScanned converts it. ParseScanned uses from_chars and decides overflow
 * or underflow itself when that fails. NumberText writes values in plain notation, so the text
 * that ClampedText and FilteredPasteText produce reads back through LeadingNumber and
 * ReadsAsNumber. FilterKey turns one character code into what the editor gets plus beeps, and
 * TypedCodes maps a Qt key press to such codes.
 */
#include "text_box_rules.h"

#include <QRegularExpression>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <string>

namespace {

// Only space, tab and line feed are blanks; a carriage return is not, so it ends a number.
bool IsBlank(QChar c) { return c == u' ' || c == u'\t' || c == u'\n'; }

// ASCII digits only, so any other Unicode digit ends a number.
bool IsDigit(QChar c) { return c >= u'0' && c <= u'9'; }

// The number at the start of `s`: its length (0 when there is none) and its value.
struct ScannedNumber {
    qsizetype length = 0;
    double value = 0;
};

double ParseScanned(const QString& s, qsizetype mantissaEnd, qsizetype length);

ScannedNumber ScanNumber(const QString& s) {
    const qsizetype n = s.size();
    qsizetype i = 0;
    // At most one leading sign. A sign alone, or "-.", has no digit and scans to length 0.
    if (i < n && (s[i] == u'+' || s[i] == u'-')) {
        ++i;
    }
    bool digits = false;
    bool point = false;
    // Digits and a single point in any order, so "5." and ".5" both count. A second point ends the
    // mantissa, so "1.2.3" scans as "1.2".
    while (i < n) {
        if (IsDigit(s[i])) {
            digits = true;
        } else if (s[i] == u'.' && !point) {
            point = true;
        } else {
            break;
        }
        ++i;
    }
    if (!digits) {
        return {};
    }
    const qsizetype mantissaEnd = i;
    qsizetype end = i;
    // An "e" without exponent digits is left out: "1e" and "1e+" scan to length 1, which is why
    // ReadsAsNumber rejects them.
    if (i < n && (s[i] == u'E' || s[i] == u'e')) {
        qsizetype j = i + 1;
        if (j < n && (s[j] == u'+' || s[j] == u'-')) {
            ++j;
        }
        qsizetype k = j;
        while (k < n && IsDigit(s[k])) {
            ++k;
        }
        if (k > j) {
            end = k; // the exponent counts only with at least one digit
        }
    }
    return {end, ParseScanned(s, mantissaEnd, end)};
}

// `s` up to `length` is a number as ScanNumber found it; the mantissa ends at `mantissaEnd`.
double ParseScanned(const QString& s, qsizetype mantissaEnd, qsizetype length) {
    // The scanned prefix is ASCII only, so byte positions in the std::string match character
    // positions in `s`.
    std::string ascii = s.left(length).toStdString();
    const bool negative = !ascii.empty() && ascii.front() == '-';
    if (!ascii.empty() && ascii.front() == '+') {
        ascii.erase(0, 1); // from_chars takes no plus sign
    }
    double value = 0;
    const auto [end, error] = std::from_chars(ascii.data(), ascii.data() + ascii.size(), value,
                                              std::chars_format::general);
    static_cast<void>(end);
    // Any failure is treated below as a value outside the double range, since the prefix already
    // has a number's form.
    if (error == std::errc()) {
        return value;
    }
    // Out of range: overflow when the first nonzero digit stands at or above 10^1 after the
    // exponent is applied, underflow otherwise.
    qsizetype firstDigit = -1;
    // With no point in the mantissa, pointAt stands for the implied point after the last digit.
    qsizetype pointAt = mantissaEnd;
    for (qsizetype i = 0; i < mantissaEnd; ++i) {
        if (s[i] == u'.') {
            pointAt = i;
        } else if (firstDigit < 0 && IsDigit(s[i]) && s[i] != u'0') {
            firstDigit = i;
        }
    }
    if (firstDigit < 0) {
        return negative ? -0.0 : 0.0;
    }
    long long exponent = 0;
    bool exponentNegative = false;
    for (qsizetype i = mantissaEnd + 1; i < length; ++i) {
        if (s[i] == u'-') {
            exponentNegative = true;
        } else if (IsDigit(s[i])) {
            // The exponent saturates at 1000000, so a long run of exponent digits cannot overflow
            // long long.
            exponent = std::min(exponent * 10 + (s[i].unicode() - u'0'), 1000000LL);
        }
    }
    // For "12e400": pointAt 2, firstDigit 0, leading 2, magnitude 400 + 2 = 402 > 0, giving
    // infinity. For "0.05e-400": pointAt 1, firstDigit 3, leading 2, magnitude -400 - 2 = -402,
    // giving 0.
    const long long leading = (firstDigit < pointAt ? pointAt - firstDigit : firstDigit - pointAt);
    const long long magnitude =
        (exponentNegative ? -exponent : exponent) + (firstDigit < pointAt ? leading : -leading);
    const double huge = std::numeric_limits<double>::infinity();
    if (magnitude > 0) {
        return negative ? -huge : huge;
    }
    return negative ? -0.0 : 0.0;
}

QString WithoutBlanks(const QString& text) {
    QString kept;
    kept.reserve(text.size());
    for (const QChar c : text) {
        if (!IsBlank(c)) {
            kept.append(c);
        }
    }
    return kept;
}

} // namespace

// Blanks are dropped everywhere before scanning, so "1 2" reads as 12 and "- 5" as -5.
double LeadingNumber(const QString& text) { return ScanNumber(WithoutBlanks(text)).value; }

QString NumberText(double value) {
    if (std::isnan(value)) {
        return QStringLiteral("0");
    }
    // 15 digits of the largest double round above it; this is the largest that reads back.
    constexpr double kLargestWritten = 1.79769313486231e308;
    if (std::fabs(value) > kLargestWritten) {
        // Clamping also turns the infinities into finite text before they reach to_chars.
        value = std::copysign(kLargestWritten, value);
    }
    if (value == 0) {
        return QStringLiteral("0"); // also for -0
    }
    // d.dddddddddddddde±x: 15 significant digits, rounded once, independent of the locale.
    char buffer[40];
    // Precision 14 gives one digit before the point and 14 after. For example, 1234.5 becomes
    // "1.23450000000000e+03".
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific, 14);
    const std::string scientific(buffer, result.ptr);
    const std::size_t e = scientific.find('e');
    const bool negative = scientific.front() == '-';
    std::string digits;
    // For 1234.5 the digits are "123450000000000", which the trailing-zero loop trims to "12345".
    for (std::size_t i = negative ? 1 : 0; i < e; ++i) {
        if (scientific[i] != '.') {
            digits.push_back(scientific[i]);
        }
    }
    while (digits.size() > 1 && digits.back() == '0') {
        digits.pop_back();
    }
    // For 1234.5 the exponent is 3, so `before` is 4 and the result is "1234.5".
    const int exponent = std::stoi(scientific.substr(e + 1));
    const int before = exponent + 1; // digits before the decimal point
    std::string plain;
    // For 0.00123 the exponent is -3 and `before` is -2, giving "0." + "00" + "123". For 1e20,
    // `before` is 21 and the single digit "1" gets 20 zeros.
    if (before <= 0) {
        plain = "0." + std::string(static_cast<std::size_t>(-before), '0') + digits;
    } else if (static_cast<std::size_t>(before) >= digits.size()) {
        plain = digits + std::string(static_cast<std::size_t>(before) - digits.size(), '0');
    } else {
        plain = digits.substr(0, static_cast<std::size_t>(before)) + "." +
                digits.substr(static_cast<std::size_t>(before));
    }
    return QString::fromLatin1((negative ? "-" : "") + plain);
}

// Blanks are trimmed only at the ends, unlike LeadingNumber. Inner blanks stop the scan short, so
// "1 2" is not a number.
bool ReadsAsNumber(const QString& text) {
    qsizetype first = 0;
    qsizetype last = text.size();
    while (first < last && IsBlank(text[first])) {
        ++first;
    }
    while (last > first && IsBlank(text[last - 1])) {
        --last;
    }
    const QString core = text.mid(first, last - first);
    return !core.isEmpty() && ScanNumber(core).length == core.size();
}

KeyDecision FilterKey(int code, int textStyle, const QString& text, int maxLength) {
    KeyDecision decision{code, 0, false, false};
    // Backspace, copy and cut return before any style or length rule, so they still work in a full
    // box.
    if (code == kCodeBackspace || code == kCodeCopy || code == kCodeCut) {
        return decision;
    }
    if (code == kCodePaste) {
        decision.preparePaste = true;
        return decision;
    }
    const bool digit = code >= '0' && code <= '9';
    switch (textStyle) {
    case kUpperCase:
        if (code >= 'a' && code <= 'z') {
            // ASCII letters only; 32 is the distance between the two cases.
            decision.code = code - 32;
        }
        break;
    case kLowerCase:
        if (code >= 'A' && code <= 'Z') {
            decision.code = code + 32;
        }
        break;
    case kDecimalNumber:
        // A selected "." still counts: the key is judged against the text as it stands.
        if (!digit && !(code == '.' && !text.contains(u'.'))) {
            ++decision.beeps;
            decision.code = 0;
        }
        break;
    case kIntegerNumber:
        // Enter passes here so that the last step can turn it into a focus move. The decimal style
        // has no such exception, so Enter there beeps and is dropped.
        if (!digit && code != kCodeEnter) {
            ++decision.beeps;
            decision.code = 0;
        }
        break;
    default:
        break;
    }
    // The limit ignores a selection the key would replace, and beeps even for a code already
    // rejected above.
    if (maxLength > 0 && text.size() >= maxLength) {
        // A rejected letter in a full number box beeps twice.
        ++decision.beeps;
        decision.code = 0;
    }
    // Enter in a full box has already become 0, so it moves no focus.
    if (decision.code == kCodeEnter) {
        decision.code = 0;
        decision.moveFocus = true;
    }
    return decision;
}

QList<int> TypedCodes(int key, Qt::KeyboardModifiers modifiers, const QString& text) {
    const bool control = modifiers.testFlag(Qt::ControlModifier);
    const bool alt = modifiers.testFlag(Qt::AltModifier);
    switch (key) {
    case Qt::Key_Backspace:
        return {control ? 127 : kCodeBackspace};
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return {control ? 10 : kCodeEnter};
    case Qt::Key_Escape:
        return {27};
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
    case Qt::Key_Delete:
        return {}; // the form's focus keys and a key message without a character
    default:
        break;
    }
    // Ctrl and Alt together skip both branches and fall through to the key's text.
    if (control && !alt) {
        if (key >= Qt::Key_A && key <= Qt::Key_Z) {
            return {key - Qt::Key_A + 1};
        }
        return {};
    }
    if (alt && !control) {
        return {}; // an accelerator, not a character
    }
    QList<int> codes;
    for (const QChar c : text) {
        // A single control unit anywhere in the text drops the whole key, not just that unit.
        if (c.unicode() < 32 || c.unicode() == 127) {
            return {}; // a control character no key above accounts for
        }
        codes.append(c.unicode());
    }
    return codes;
}

std::optional<QString> FilteredPasteText(int style, const QString& editorText,
                                         const QString& clipboardText) {
    switch (style) {
    case kUpperCase:
        return clipboardText.toUpper();
    case kLowerCase:
        return clipboardText.toLower();
    case kDecimalNumber:
        // The editor text comes first: editor "1.5" with clipboard "2" tests "1.52" and passes,
        // while clipboard ".2" tests "1.5.2" and is rejected.
        if (ReadsAsNumber(editorText + clipboardText)) {
            return clipboardText;
        }
        return std::nullopt;
    case kIntegerNumber:
        if (ReadsAsNumber(editorText + clipboardText) && ReadsAsNumber(clipboardText)) {
            // The floor is pasted, so "2.7" pastes "2", "-2.5" pastes "-3" and "1e3" pastes
            // "1000".
            return NumberText(std::floor(LeadingNumber(clipboardText)));
        }
        return std::nullopt;
    default:
        return clipboardText;
    }
}

QString PastableText(const QString& clipboardText, int maxLength, int textLength,
                     int selectedLength) {
    QString line = clipboardText;
    const qsizetype lineEnd = line.indexOf(QRegularExpression(QStringLiteral("[\r\n]")));
    if (lineEnd >= 0) {
        line.truncate(lineEnd);
    }
    if (maxLength > 0) {
        // The selection counts as freed space: limit 10, text 8 and selection 3 leave room for 5.
        // A negative room becomes 0.
        const int room = std::max(0, maxLength - (textLength - selectedLength));
        line.truncate(room);
    }
    return line;
}

QString ClampedText(const QString& text, double min, double max) {
    QString clamped = text;
    // Max is tested first, then min on the possibly replaced text, so when min exceeds max every
    // text ends as min's text. Text with no number reads as 0 here.
    if (LeadingNumber(clamped) > max) {
        clamped = NumberText(max);
    }
    if (LeadingNumber(clamped) < min) {
        clamped = NumberText(min);
    }
    return clamped;
}

std::optional<double> WheelStep(double current, double step, std::int32_t wParam) {
    // A wParam of zero counts as a step up.
    const double next = wParam < 0 ? current - step : current + step;
    if (!std::isfinite(next)) {
        return std::nullopt;
    }
    return next;
}

TextBoxLayout ArrangeEditor(QSize widgetTwips) {
    const QSize widget = widgetTwips.expandedTo(kMinimumSizeTwips);
    // This leaves 60 twips at the left, top and right and 15 at the bottom. The smallest widget,
    // 150 by 270, gives an editor 30 by 195 at 60, 60.
    return {widget, QRect(60, 60, widget.width() - 120, widget.height() - 75)};
}

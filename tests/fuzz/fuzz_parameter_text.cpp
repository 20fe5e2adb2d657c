// The window's parameter boxes: whatever text a user types or pastes, through TextToByte and
// TextToInt32. Either a number or a message, never both; a number is the text read as a decimal
// and rounded half to even, inside the type's range; a message names the parameter. No text may
// reach an out-of-range conversion (UBSan's float-cast-overflow check is on in this build).

#include "frm_fcm_rules.h"

#include <QString>

#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace {

void Require(bool condition) {
    if (!condition) {
        std::abort();
    }
}

template <typename Number>
void Check(const ParameterValue<Number>& result, const QString& text, const QString& name) {
    Require(result.value.has_value() == result.error.isEmpty());
    if (!result.value) {
        Require(result.error.contains(name));
        return;
    }
    bool ok = false;
    const double read = text.trimmed().toDouble(&ok);
    Require(ok && std::isfinite(read));
    const auto value = static_cast<double>(*result.value);
    Require(std::abs(value - read) <= 0.5);
    if (std::abs(value - read) == 0.5) {
        Require(std::fmod(value, 2.0) == 0.0); // a half goes to the even neighbour
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QString text =
        QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const QString name = QStringLiteral("最大迭代次数");
    Check(TextToByte(text, name), text, name);
    Check(TextToInt32(text, name), text, name);
    return 0;
}

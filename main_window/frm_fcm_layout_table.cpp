/*
 * Holds the main window's control table in tab order, giving each control's tab place, name, array
 * index, kind, container key, caption and geometry, and builds the keys controls are stored under.
 * A container is named by the key ControlKey gives its control, so "Frame(3)" is the Frame entry
 * with index 3 and "Container" is the picture box with no index. Geometry is relative to the
 * container's inner area, so a button in a frame is offset by that frame's place.
 */
#include "frm_fcm_layout_table.h"

namespace {

using K = ControlKind;

// Positions and sizes in pixels (the designer's twips divided by 15).
constexpr ControlPlacement kControls[] = {
    {0, "Frame", 0, K::Frame, nullptr, "初始化中心", {7, 352, 269, 111}},
    {1, "RadIniCenter", 0, K::RadioButton, "Frame(0)", "完全随机中心", {18, 20, 95, 25}},
    {2, "RadIniCenter", 1, K::RadioButton, "Frame(0)", "从样本随机选择", {18, 49, 114, 25}},
    {3, "RadIniCenter", 2, K::RadioButton, "Frame(0)", "均值-标准差", {19, 79, 114, 25}},
    {4, "RadIniCenter", 3, K::RadioButton, "Frame(0)", "从缩略图中获得中心", {135, 21, 132, 25}},
    {5, "RadIniCenter", 4, K::RadioButton, "Frame(0)", "由HCM创建中心", {135, 50, 132, 25}},
    {6, "Frame", 1, K::Frame, nullptr, "距离的定义方式", {285, 351, 151, 112}},
    {7, "RadDistance", 0, K::RadioButton, "Frame(1)", "Euclidean 距离", {14, 18, 124, 20}},
    {8, "RadDistance", 1, K::RadioButton, "Frame(1)", "City Block 距离", {14, 48, 124, 20}},
    {9, "RadDistance", 2, K::RadioButton, "Frame(1)", "Chess Board 距离", {15, 77, 124, 20}},
    {10, "Frame", 2, K::Frame, nullptr, "反模糊化方法", {455, 356, 115, 108}},
    {11, "RadAntiFuzzy", 0, K::RadioButton, "Frame(2)", "最大值", {15, 22, 59, 14}},
    {12, "RadAntiFuzzy", 1, K::RadioButton, "Frame(2)", "中间值", {17, 53, 63, 14}},
    {13, "RadAntiFuzzy", 2, K::RadioButton, "Frame(2)", "最小值", {18, 82, 58, 14}},
    {14, "Frame", 3, K::Frame, nullptr, "输入参数", {580, 4, 175, 134}},
    {15, "Label4", 3, K::Label, "Frame(3)", "运算指数", {12, 105, 65, 17}},
    {16, "Label4", 2, K::Label, "Frame(3)", "待分类别数", {11, 79, 65, 17}},
    {17, "lblinfo", 1, K::Label, "Frame(3)", "最小收敛距离", {11, 51, 73, 17}},
    {18, "lblinfo", 0, K::Label, "Frame(3)", "最大迭代次数", {9, 23, 73, 17}},
    {19, "TxtIteration", -1, K::TextBox, "Frame(3)", "", {105, 21, 51, 18}},
    {20, "TxtMinImporove", -1, K::TextBox, "Frame(3)", "", {105, 48, 51, 18}},
    {21, "TxtCluster", -1, K::TextBox, "Frame(3)", "", {104, 73, 51, 18}},
    {22, "TxtExp", -1, K::TextBox, "Frame(3)", "", {104, 101, 51, 18}},
    {23, "Container", -1, K::PictureBox, nullptr, "", {8, 8, 560, 338}},
    {24, "Frame", 4, K::Frame, nullptr, "样本来源", {575, 356, 174, 109}},
    {25, "RadPixel", 0, K::RadioButton, "Frame(4)", "原始RGB像素", {14, 15, 120, 28}},
    {26, "RadPixel", 1, K::RadioButton, "Frame(4)", "不重复的RGB像素", {15, 49, 120, 28}},
    {27, "CmdPreview", -1, K::Button, nullptr, "预 览", {585, 216, 62, 28}},
    {28, "Pic", -1, K::PictureBox, "Container", "", {144, 40, 256, 256}},
    {29, "ChkFcmOrHcm", -1, K::CheckBox, nullptr, "   进行HCM计算", {580, 150, 165, 17}},
    {30, "LblTime", -1, K::Label, nullptr, "", {584, 288, 153, 19}},
    {31, "CmdReset", -1, K::Button, nullptr, "重 置", {681, 216, 62, 28}},
    {32, "LblFP", -1, K::Label, nullptr, "", {584, 312, 161, 25}},
    {33, "CmdOpen", -1, K::Button, nullptr, "打 开", {584, 176, 62, 28}},
    {34, "PicTemp", -1, K::PictureBox, nullptr, "", {584, 256, 25, 25}},
    {35, "CmdSave", -1, K::Button, nullptr, "保 存", {680, 176, 62, 28}},
};

} // namespace

// The table has static storage, so the returned span stays valid for the whole program.
std::span<const ControlPlacement> FrmFcmControls() { return kControls; }

QString ControlKey(const char* name, int index) {
    const QString base = QString::fromUtf8(name);
    // Examples: ("RadIniCenter", 3) gives "RadIniCenter(3)", and ("Pic", -1) gives "Pic". Any
    // negative index gives the bare name.
    return index < 0 ? base : QStringLiteral("%1(%2)").arg(base).arg(index);
}

// Gives the same key a container field uses, so a control's key can be matched against other
// entries' container fields.
QString ControlKey(const ControlPlacement& control) {
    return ControlKey(control.name, control.index);
}

#include "frm_fcm_controller.h"

#include "check_box.h"
#include "engine_context.h"
#include "fcm.h"
#include "frm_fcm.h"
#include "hcm.h"
#include "my_text_box.h"
#include "picture_file.h"
#include "picture_loader.h"
#include "qt_picture_box.h"
#include "tick_clock.h"
#include "user_dialogs.h"

#include <QLabel>

#include <exception>

namespace {

// The captions of the parameter boxes, which name them in messages.
const QString kClusterName = QStringLiteral("待分类别数");
const QString kExponentName = QStringLiteral("运算指数");
const QString kIterationName = QStringLiteral("最大迭代次数");
const QString kMinDistanceName = QStringLiteral("最小收敛距离");

QString WhatOf(const std::exception& failure) { return QString::fromUtf8(failure.what()); }

} // namespace

FrmFcmController::FrmFcmController(FrmFcm& window, UserDialogs& dialogs, TickClock& clock,
                                   RandomSource& random, LayerFolder& layers, QObject* parent)
    : QObject(parent), m_window(window), m_dialogs(dialogs), m_clock(clock), m_random(random),
      m_layers(layers) {}

void FrmFcmController::Load() {
    m_options = SegmentOptions{};
    m_source = m_window.Pic().HeldPicture();
}

void FrmFcmController::Open() {
    try {
        const QString path = m_dialogs.OpenFileName(&m_window, kOpenFilter);
        if (path.isEmpty()) {
            return;
        }
        // Two loads give the display and the source picture objects of their own. Both are
        // made before either is used, so a file that fails leaves everything as it was.
        PictureLoadResult shown = LoadPictureFile(path);
        PictureLoadResult source = shown.picture ? LoadPictureFile(path) : PictureLoadResult{};
        if (!shown.picture || !source.picture) {
            const QString reason = shown.picture ? source.error : shown.error;
            report(QStringLiteral("无法打开图片文件 \"%1\": %2").arg(path, reason));
            return;
        }
        QtPictureBox& pic = m_window.Pic();
        pic.SetPicture(*shown.picture);
        m_source = *source.picture;
        const QSizeF frame = m_window.ContainerInnerSize();
        const QSizeF picture = m_window.PicInnerSize();
        m_window.MovePic(static_cast<float>(frame.width() - picture.width()) / 2.0f,
                         static_cast<float>(frame.height() - picture.height()) / 2.0f);
    } catch (const std::exception& failure) {
        report(QStringLiteral("无法打开图片: %1").arg(WhatOf(failure)));
    }
}

void FrmFcmController::Save() {
    try {
        const QtPictureBox& pic = m_window.Pic();
        if (!pic.HasPicture()) {
            m_dialogs.ShowMessage(&m_window, kNoPictureMessage, UserDialogs::MessageKind::Notice);
            return;
        }
        const QString name = m_dialogs.SaveFileName(&m_window, kSaveFilter);
        if (name.isEmpty()) {
            return;
        }
        SavePictureBox(pic, BmpSaveName(name)); // what is shown, a result included
    } catch (const std::exception& failure) {
        report(QStringLiteral("无法保存图片: %1").arg(WhatOf(failure)));
    }
}

void FrmFcmController::Run() {
    try {
        const std::uint32_t start = m_clock.TickCount();
        const bool hardCMeans = m_window.ChkFcmOrHcm().Value() != 0;

        const auto clusters = TextToByte(m_window.TxtCluster().Text(), kClusterName);
        const auto exponent = hardCMeans ? ParameterValue<std::uint8_t>{std::uint8_t{0}, {}}
                                         : TextToByte(m_window.TxtExp().Text(), kExponentName);
        const auto iterations = TextToInt32(m_window.TxtIteration().Text(), kIterationName);
        const auto minDistance = TextToInt32(m_window.TxtMinImporove().Text(), kMinDistanceName);
        for (const QString* error :
             {&clusters.error, &exponent.error, &iterations.error, &minDistance.error}) {
            if (!error->isEmpty()) {
                report(*error);
                return;
            }
        }

        EngineContext context{m_random, m_window.PicTemp(), m_layers};
        if (hardCMeans) {
            HcmSegment(m_source, *clusters.value, m_window.Pic(), *iterations.value,
                       *minDistance.value, 0, context);
        } else {
            const double validity =
                FcmSegment(m_source, *clusters.value, m_window.Pic(), *exponent.value,
                           *iterations.value, *minDistance.value, m_options.PixelMode,
                           static_cast<DistanceKind>(m_options.Distance),
                           static_cast<Defuzzification>(m_options.AntiFuzzy),
                           static_cast<CentreInit>(m_options.IniCenter), context);
            m_window.LblFP().setText(ValidityCaption(validity));
        }
        m_window.LblTime().setText(TimeCaption(ElapsedTicks(start, m_clock.TickCount())));
    } catch (const std::exception& failure) {
        report(QStringLiteral("运算失败: %1").arg(WhatOf(failure)));
    }
}

void FrmFcmController::Reset() { m_window.Pic().SetPicture(m_source); }

void FrmFcmController::PicMouseDown(int button, int, float x, float y) {
    if (IsDragButton(button)) {
        m_anchorX = x;
        m_anchorY = y;
    }
}

void FrmFcmController::PicMouseMove(int button, int, float x, float y) {
    if (!IsDragButton(button)) {
        return;
    }
    const QPointF position = m_window.PicPosition();
    const QSizeF frame = m_window.ContainerInnerSize();
    const QSizeF picture = m_window.PicInnerSize();
    const float left = static_cast<float>(position.x());
    const float top = static_cast<float>(position.y());
    const std::optional<float> newLeft = DragPosition(
        left, x, m_anchorX, static_cast<float>(frame.width()), static_cast<float>(picture.width()));
    const std::optional<float> newTop =
        DragPosition(top, y, m_anchorY, static_cast<float>(frame.height()),
                     static_cast<float>(picture.height()));
    if (newLeft || newTop) {
        m_window.MovePic(newLeft.value_or(left), newTop.value_or(top));
    }
}

void FrmFcmController::IniCenterClicked(int index) { m_options.IniCenter = index; }

void FrmFcmController::PixelClicked(int index) { m_options.PixelMode = index == 1; }

void FrmFcmController::AntiFuzzyClicked(int index) { m_options.AntiFuzzy = index; }

void FrmFcmController::DistanceClicked(int index) { m_options.Distance = index; }

void FrmFcmController::report(const QString& text) {
    m_dialogs.ShowMessage(&m_window, text, UserDialogs::MessageKind::Failure);
}

void ConnectFrmFcm(FrmFcm& window, FrmFcmController& controller) {
    FrmFcmController* c = &controller;
    QObject::connect(&window, &FrmFcm::openRequested, c, &FrmFcmController::Open);
    QObject::connect(&window, &FrmFcm::saveRequested, c, &FrmFcmController::Save);
    QObject::connect(&window, &FrmFcm::previewRequested, c, &FrmFcmController::Run);
    QObject::connect(&window, &FrmFcm::resetRequested, c, &FrmFcmController::Reset);
    QObject::connect(&window, &FrmFcm::iniCenterClicked, c, &FrmFcmController::IniCenterClicked);
    QObject::connect(&window, &FrmFcm::pixelClicked, c, &FrmFcmController::PixelClicked);
    QObject::connect(&window, &FrmFcm::antiFuzzyClicked, c, &FrmFcmController::AntiFuzzyClicked);
    QObject::connect(&window, &FrmFcm::distanceClicked, c, &FrmFcmController::DistanceClicked);
    QObject::connect(&window, &FrmFcm::picMouseDown, c, &FrmFcmController::PicMouseDown);
    QObject::connect(&window, &FrmFcm::picMouseMove, c, &FrmFcmController::PicMouseMove);
    controller.Load();
}

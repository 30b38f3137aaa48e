// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The feedback sheet ("Send Feedback" or "Report a Problem"): the message, the preview of what
// is attached, the folder option and the send states (editing, sending, failed, sent). A sent
// report closes the sheet 1.6 s later.
//
// One model per sheet, made and destroyed with it. A send still in flight when the sheet is
// cancelled or closed goes on, but its answer writes nothing (the model is gone, or cancelled),
// and the close timer dies with the model, so it can never close a newer sheet.
//
// Thread: GUI thread.

#include <QtQml/qqmlregistration.h>

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>

#include "app/views/settings/feedback_payload.h"
#include "app/views/settings/settings_services.h"

#ifndef Q_MOC_RUN
#include <qcoro/qcorotask.h>
#endif

namespace quillmoor {

class FeedbackModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(quillmoor::SettingsServices* services READ services WRITE setServices NOTIFY servicesChanged)
    Q_PROPERTY(QString message READ message WRITE setMessage NOTIFY messageChanged)
    Q_PROPERTY(bool includeFolders READ includeFolders WRITE setIncludeFolders NOTIFY previewChanged)
    Q_PROPERTY(QStringList preview READ preview NOTIFY previewChanged)
    Q_PROPERTY(bool canSend READ canSend NOTIFY stateChanged)
    Q_PROPERTY(bool sending READ sending NOTIFY stateChanged)
    Q_PROPERTY(bool sent READ sent NOTIFY stateChanged)
    Q_PROPERTY(bool failed READ failed NOTIFY stateChanged)

public:
    static constexpr std::chrono::milliseconds closeDelay{1600};

    explicit FeedbackModel(QObject* parent = nullptr);
    ~FeedbackModel() override;

    SettingsServices* services() const { return services_; }
    void setServices(SettingsServices* services);

    QString message() const { return message_; }
    void setMessage(const QString& message);
    bool includeFolders() const { return includeFolders_; }
    void setIncludeFolders(bool on);
    QStringList preview() const { return payload().preview; }
    // The message holds more than white space and no send is in flight.
    bool canSend() const;
    bool sending() const { return sending_; }
    bool sent() const { return sent_; }
    bool failed() const { return failed_; }

    // The attachment as it would be sent now.
    feedback::Payload payload() const;

    Q_INVOKABLE void send();
    QCoro::Task<void> sendTask();
    // The sheet is closing without a send's answer: whatever arrives later is dropped.
    Q_INVOKABLE void cancel();
    // Tests shorten the wait before a sent sheet closes.
    void setCloseDelay(std::chrono::milliseconds delay) { closeTimer_.setInterval(delay); }

signals:
    void servicesChanged();
    void messageChanged();
    void previewChanged();
    void stateChanged();
    // The sheet closes: after a send was accepted and shown, or when cancelled.
    void closeRequested();

private:
    void watchSession();

    QPointer<SettingsServices> services_;
    QMetaObject::Connection sessionWatch_;
    QMetaObject::Connection findingsWatch_;
    QString message_;
    bool includeFolders_ = false;
    bool sending_ = false;
    bool sent_ = false;
    bool failed_ = false;
    bool cancelled_ = false;
    QTimer closeTimer_;
};

}  // namespace quillmoor

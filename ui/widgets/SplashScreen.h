#pragma once

#include <QLabel>
#include <QTimer>
#include <QWidget>

// The start-up picture with the program's title, version, icon and a
// status line; frameless with the picture's alpha, dragged by the picture.
class TSplashForm : public QWidget {
    Q_OBJECT
public:
    TSplashForm();

    QString Title() const { return fLabelTitle->text(); }
    void SetTitle(const QString& pValue);
    QString StatusMessage() const { return fLabelStatus->text(); }
    void SetStatusMessage(const QString& pValue);
    QString Information() const { return fLabelOptional->text(); }
    void SetInformation(const QString& pValue);
    QString URL() const { return fUrl; }
    void SetURL(const QString& pValue) { fUrl = pValue; }

    // A positive delay starts the timer that frees the splash; otherwise at once.
    void HideAfter(int pDelay);
    void ShowSplash();
    void OpenLink();
    QString VersionText() const { return fLabelVersion->text(); }

protected:
    void paintEvent(QPaintEvent* pEvent) override;
    void mousePressEvent(QMouseEvent* pEvent) override;
    bool eventFilter(QObject* pObject, QEvent* pEvent) override;

private:
    QPixmap fBackground;
    QLabel* fLabelTitle;
    QLabel* fLabelStatus;
    QLabel* fApplicationIcon;
    QLabel* fLabelVersion;
    QLabel* fLabelOptional;
    QLabel* fLabelMinimize;
    QLabel* fLabelClose;
    QLabel* fPanelUrlClick;
    QTimer fDestructionTimer;
    QString fUrl;
};

// The one splash window of the program.
class TSplashScreen {
public:
    TSplashScreen() = delete;

    // Nothing under "NOGUI", "NOSPLASH" or "INSTALLCERTIFICATE".
    static void InitSplashScreen();
    static void Show();
    // 0: freed at once; a positive delay: after that many ms; negative: at once.
    static void Hide(int pDelay);
    static void ShowStatusMessage(const QString& pText);
    static TSplashForm* Form();

private:
    static bool Suppressed();
};

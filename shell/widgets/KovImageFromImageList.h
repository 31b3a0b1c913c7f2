#pragma once

#include <QIcon>
#include <QList>
#include <QWidget>

// A panel that shows one image of an image list, centred (the main window's
// overview icon); nothing while disabled or for an index outside the list.
class TKovImageFromImageList : public QWidget {
public:
    explicit TKovImageFromImageList(QWidget* parent = nullptr);
    QString Version() const { return QStringLiteral("TKovImageFromImageList V9.3.1.738"); }

    // The list is not owned.
    void SetImageList(const QList<QIcon>* images, const QSize& imageSize);
    int ImageIndex() const { return fImageIndex; }
    void SetImageIndex(int value);
    bool BorderSingle = false;
    int BorderWidth() const { return fBorderWidth; }
    void SetBorderWidth(int value);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    const QList<QIcon>* fImageList = nullptr;
    QSize fImageSize{16, 16};
    int fImageIndex = -1;
    int fBorderWidth = 0;
};

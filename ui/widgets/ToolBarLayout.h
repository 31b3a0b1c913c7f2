#pragma once

#include "Serializer.h"

#include <QObject>
#include <QPointer>

class QMainWindow;

// Where a main window's tool bars stand: their rows, their order within a
// row, their sides and their lengths, kept in the options file as the
// window's own state ("State", Base64) in the section of the object's name.
// Reading a missing section, or a state the window does not take, leaves the
// bars where they are.
class TToolBarLayout : public QObject, public IKOVSerializable {
    Q_OBJECT
public:
    // pName names the section; the bars are told apart by their object names.
    TToolBarLayout(QMainWindow* pWindow, const QString& pName);

    void WriteProperties(IOptionsReaderWriter& pWriter, const QString& pPrefix) override;
    void ReadProperties(IOptionsReaderWriter& pReader, const QString& pPrefix) override;

    // The window's state layout this program writes; another is not taken.
    static constexpr int StateVersion = 1;

private:
    QPointer<QMainWindow> fWindow;
};

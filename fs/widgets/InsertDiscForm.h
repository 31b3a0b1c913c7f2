#pragma once

#include <QDialog>

class QLabel;
class QTimer;
class TKovDiscBurner;

// The burner's request for a writable disc: the burner's lines above a
// Cancel button. The recorders are tested again every second; once one holds
// a ready disc the form closes with OK.
class TInsertDiscForm : public QDialog {
    Q_OBJECT
public:
    explicit TInsertDiscForm(TKovDiscBurner& burner, QWidget* parent = nullptr);

    QLabel* Label() const { return fLabel; }
    // The insert-disc form maker of the burner: true when a disc is ready,
    // false for Cancel (also when nobody can answer).
    static bool Execute(TKovDiscBurner& burner);

private:
    void ShowLines();
    void TestRecorders();

    TKovDiscBurner& fBurner;
    QLabel* fLabel;
    QTimer* fTimer;
};

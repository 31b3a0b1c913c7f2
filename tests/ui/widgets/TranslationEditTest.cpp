/*
 * Checks how a translation bundle turns the program's texts German, and how an edit field filters
 * and replaces characters when text is typed, set or pasted. TTranslation keeps static state that
 * lasts until Reset, so the bundle test calls Reset between its attempts and again near its end.
 * That test is compiled only where HM_TEST_BUNDLES names the folder with the bundles. The edit
 * tests need no such setup, but the paste test overwrites the application's clipboard.
 */
#include "Dialog.h"
#include "DialogPresenter.h"
#include "KOVEdit.h"
#include "Translation.h"

#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QMimeData>
#include <QTest>

#include <gtest/gtest.h>

#ifdef HM_TEST_BUNDLES
namespace {
// Keeps what each dialog would show and answers Cancel.
class TRequestsPresenter : public IDialogPresenter {
public:
    bool CanShow() const override { return true; }
    // Stores a copy of the request, so it can be examined after the dialog call has returned.
    TModalResult Present(TDialogRequest& pRequest) override
    {
        Requests << pRequest;
        return mrCancel;
    }
    // In call order: in the test below, entry 0 is the error dialog and entry 1 the question.
    QList<TDialogRequest> Requests;
};
} // namespace

TEST(Translation, ABundleOfTheRightVersionTurnsTheTextsGerman)
{
    const QString dir = HM_TEST_BUNDLES;
    EXPECT_FALSE(TTranslation::BundleVersion(dir + "/right/program.de").isEmpty());
    EXPECT_EQ(TTranslation::BundleVersion(dir + "/wrong/program.de"), "0.0.9");
    // The program's extension is replaced by the language, not extended by it.
    EXPECT_EQ(TTranslation::BundlePath("/opt/x/Harrowmere.exe"), "/opt/x/Harrowmere.de");

    // The name is given without an extension, and "de" leads to program.de. That bundle's version,
    // 0.0.9, does not match, so it is refused and the texts stay English.
    TTranslation::Initialize(dir + "/wrong/program", "de");
    EXPECT_FALSE(TTranslation::IsTranslationAvailable());
    EXPECT_EQ(TTranslation::Text("Cancel"), "Cancel");
    // Without this the next Initialize would be ignored, as the later call with the wrong bundle
    // shows.
    TTranslation::Reset();

    // A missing bundle is no error; it just leaves no translation available.
    TTranslation::Initialize(dir + "/missing/program", "de");
    EXPECT_FALSE(TTranslation::IsTranslationAvailable());
    TTranslation::Reset();

    // A locale of another language keeps the program's own texts.
    TTranslation::Initialize(dir + "/right/program", "en");
    EXPECT_FALSE(TTranslation::IsTranslationAvailable());
    EXPECT_EQ(TTranslation::Text("Cancel"), "Cancel");
    TTranslation::Reset();

    EXPECT_EQ(TTranslation::GetStringResource(srCancel), "Cancel"); // the program's own table
    TTranslation::Initialize(dir + "/right/program", "de");
    EXPECT_TRUE(TTranslation::IsTranslationAvailable());
    EXPECT_EQ(TTranslation::Text("Cancel"), "Abbrechen");
    EXPECT_EQ(TTranslation::GetStringResource(srCancel), "Abbrechen");
    // The module entry keeps two sources: Instance for the program's own table and ResInstance for
    // the bundle. Asking Instance directly still gives "Cancel" while German is active.
    const TLibModule* m = TTranslation::GetModule(TTranslation::ProgramModule());
    ASSERT_TRUE(m);
    EXPECT_NE(m->ResInstance, m->Instance); // resources come from the bundle
    EXPECT_EQ(TTranslation::GetStringResource(m->Instance, srCancel), "Cancel");
    EXPECT_EQ(TTranslation::GetStringResource(m->ResInstance, srNoHelpFile),
              QString::fromUtf8("F\u00fcr dieses Projekt ist keine Hilfedatei festgelegt"));
    // An unknown number gives an empty string.
    EXPECT_TRUE(TTranslation::GetStringResource(m->ResInstance, 9999).isEmpty());
    {
        // The dialogs' own words: the error dialog's Help button and its
        // hint, the box that stops a question coming back.
        auto presenter = std::make_shared<TRequestsPresenter>();
        const IDialogPresenterPtr previous = TDialog::Presenter();
        TDialog::SetPresenter(presenter);
        TDialog::ShowError(QStringLiteral("Druckerfehler"));
        TDialog::ShowDoNotAskAgainDialog(QStringLiteral("Eine Frage, einmal gestellt"));
        // Put back before the ASSERT lines, which could leave the test early.
        TDialog::SetPresenter(previous);
        ASSERT_EQ(presenter->Requests.size(), 2);
        ASSERT_EQ(presenter->Requests[0].CustomButtons.size(), 1);
        EXPECT_EQ(presenter->Requests[0].CustomButtons[0].Caption, "&Hilfe");
        EXPECT_EQ(presenter->Requests[0].CustomButtons[0].Hint,
                  QString::fromUtf8("Öffnet Ihren Webbrowser für eine Suche in unserer Wissensdatenbank"));
        EXPECT_EQ(presenter->Requests[1].CheckBoxText, "&Nicht mehr anzeigen");
    }
    EXPECT_FALSE(TTranslation::GetModule(":/elsewhere"));
    // This bundle would be refused if it were read, so a translation that is still available shows
    // that the call did nothing.
    TTranslation::Initialize(dir + "/wrong/program", "de"); // once per process
    EXPECT_TRUE(TTranslation::IsTranslationAvailable());
    TTranslation::Reset();
    EXPECT_EQ(TTranslation::Text("Cancel"), "Cancel");
    EXPECT_EQ(TTranslation::GetStringResource(srExport), "Export");
}
#endif

TEST(KOVEdit, TypedCharactersAreFilteredAndReplaced)
{
    TKOVEdit edit;
    edit.SetValidChars("0123456789,.");
    // The comma is in the valid set and is turned into a point. Typing "1a2,5" drops the "a" and
    // gives "12.5".
    edit.CharacterReplacementMap().insert(u',', ".");
    QTest::keyClicks(&edit, "1a2,5");
    EXPECT_EQ(edit.text(), "12.5");
    // Backspace is not in the valid set either, yet it must still edit the text.
    QTest::keyClick(&edit, Qt::Key_Backspace);
    EXPECT_EQ(edit.text(), "12.");
    QTest::keyClick(&edit, Qt::Key_Escape); // no character of the set: nothing inserted
    EXPECT_EQ(edit.text(), "12.");
    // Text set by code passes through the same filter: the "x" goes and the comma becomes a point.
    edit.SetText("7x8,9");
    EXPECT_EQ(edit.text(), "78.9");

    TKOVEdit free;
    // No valid characters are set, so nothing is dropped, and one character may become several.
    free.CharacterReplacementMap().insert(u'a', "<A>");
    free.SetText("Banana");
    EXPECT_EQ(free.text(), "B<A>n<A>n<A>"); // the capital too, replacements unchecked
}

TEST(KOVEdit, PasteInsertsTheFilteredTextAndLeavesTheClipboardAlone)
{
    QClipboard* clipboard = QApplication::clipboard();
    // The clipboard takes ownership in setMimeData, so the test does not delete this object.
    auto* data = new QMimeData;
    data->setText("12ab34");
    // HTML and a picture accompany the text so that a paste which put plain text back on the
    // clipboard would be noticed by their loss.
    data->setHtml("<b>12ab34</b>");
    QImage picture(4, 4, QImage::Format_RGB32);
    picture.fill(Qt::red);
    data->setImageData(picture);
    clipboard->setMimeData(data);

    TKOVEdit edit;
    edit.SetValidChars("0123456789");
    QTest::keyClick(&edit, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(edit.text(), "1234");
    // Fetched again from the clipboard, so the checks below see its content after the paste.
    const QMimeData* after = clipboard->mimeData();
    ASSERT_TRUE(after);
    EXPECT_EQ(after->text(), "12ab34");
    EXPECT_TRUE(after->hasHtml());
    EXPECT_TRUE(after->hasImage());

    SetClipboardTextWithRetry(clipboard, "plain");
    EXPECT_EQ(GetClipboardTextWithRetry(clipboard), "plain");
}

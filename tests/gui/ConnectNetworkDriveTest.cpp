// Tools › "Connect Network Drive" in the started window: its form shows the
// prompts' "&" as the keys of their fields, not as ampersands.
#include "StartedProgramFixture.h"

#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>

namespace {

class StartedNetworkDrive : public TStartedProgramFixture {};

TEST_F(StartedNetworkDrive, ThePromptsMarkTheKeysOfTheirFields)
{
    Run([&](TMainForm& form) {
        QAction* entry = nullptr;
        for (QAction* top : form.menuBar()->actions())
            if (top->menu() && QString(top->text()).remove(u'&') == "Tools")
                for (QAction* item : top->menu()->actions())
                    if (QString(item->text()).remove(u'&') == "Connect Network Drive")
                        entry = item;
        ASSERT_NE(entry, nullptr);
        bool seen = false;
        WidgetTest::OnNextModal([&](QWidget* pWindow) {
            auto* dialog = qobject_cast<QDialog*>(pWindow);
            ASSERT_TRUE(dialog);
            seen = true;
            const QList<QLineEdit*> fields = dialog->findChildren<QLineEdit*>();
            ASSERT_EQ(fields.size(), 3);
            // Prompt and the field its key reaches: a label with a field to
            // reach draws its "&" as the key's underline, not as a character.
            const struct {
                const char* Prompt;
                int Field;
            } prompts[] = {{"&Share (\\\\server\\share):", 0}, {"&User name:", 1}, {"&Password:", 2}};
            for (const auto& p : prompts) {
                SCOPED_TRACE(p.Prompt);
                QLabel* label = nullptr;
                for (QLabel* l : dialog->findChildren<QLabel*>())
                    if (l->text() == p.Prompt)
                        label = l;
                ASSERT_NE(label, nullptr);
                EXPECT_EQ(label->buddy(), fields.at(p.Field));
            }
            dialog->reject();
        });
        entry->trigger();
        EXPECT_TRUE(seen);
    });
}

} // namespace

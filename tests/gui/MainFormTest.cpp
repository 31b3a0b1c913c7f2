#include "MainForm.h"

#include <gtest/gtest.h>

TEST(MainForm, ShowsAndCloses)
{
    TMainForm form;
    form.show();
    EXPECT_TRUE(form.isVisible());
    form.close();
}

/*
 * Checks that a TViewController can be built without arguments and destroyed again.
 */
#include "ViewController.h"

#include <gtest/gtest.h>

TEST(ViewController, Constructs)
{
    TViewController controller;
    SUCCEED();
}

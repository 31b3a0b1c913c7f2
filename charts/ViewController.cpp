/*
 * Defines the controller's constructor and destructor, both with default behaviour.
 */
#include "ViewController.h"

TViewController::TViewController() = default;
TViewController::~TViewController() = default;

#pragma once

#include <QObject>

#include <functional>

// Each test class registers itself; main runs them all in one application.
bool registerTestClass(std::function<QObject*()> make);

#define QOBJECT_TEST(Class)                                                                                  \
    static const bool Class##Registered = registerTestClass([]() -> QObject* { return new Class; });

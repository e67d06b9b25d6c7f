/*
 * Collects factories that test classes register during static initialisation, then builds, runs
 * and destroys the tests one after another.
 */
#include "testmain.h"

#include "window/application.h"

#include <QTest>

#include <memory>
#include <vector>

namespace {
// A function-local static is built on first use, whatever order the source files initialise in.
std::vector<std::function<QObject*()>>& testClasses() {
    static std::vector<std::function<QObject*()>> classes;
    return classes;
}
} // namespace

bool registerTestClass(std::function<QObject*()> make) {
    testClasses().push_back(std::move(make));
    return true;
}

int main(int argc, char** argv) {
    Application app(argc, argv);
    app.setTitle(QStringLiteral("平均値の差の検定"));
    int failed = 0;
    for (const auto& make : testClasses()) {
        const std::unique_ptr<QObject> test(make());
        failed += QTest::qExec(test.get(), argc, argv);
    }
    return failed == 0 ? 0 : 1;
}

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

namespace {

// Whether the test class has one of the test functions named on the command line, or none is named.
// A name may carry a data tag ("function:tag"); options and their values are not names.
bool hasNamedFunction(const QObject& test, int argc, char** argv) {
    bool named = false;
    for (int i = 1; i < argc; ++i) {
        const QByteArray arg(argv[i]);
        if (arg.startsWith('-')) {
            // The options of QTest that take a value, whose value is no function's name.
            static const QByteArrayList withValue{"-o",          "-maxwarnings", "-eventdelay", "-keydelay",
                                                  "-mousedelay", "-seed",        "-platform"};
            if (withValue.contains(arg.split(',').first()))
                ++i;
            continue;
        }
        named = true;
        const QByteArray function = arg.split(':').first() + "()";
        if (test.metaObject()->indexOfMethod(function.constData()) >= 0)
            return true;
    }
    return !named;
}

} // namespace

int main(int argc, char** argv) {
    Application app(argc, argv);
    app.setTitle(QStringLiteral("平均値の差の検定"));
    int failed = 0;
    for (const auto& make : testClasses()) {
        const std::unique_ptr<QObject> test(make());
        // With functions named, only the classes that have them run.
        if (hasNamedFunction(*test, argc, argv))
            failed += QTest::qExec(test.get(), argc, argv);
    }
    return failed == 0 ? 0 : 1;
}

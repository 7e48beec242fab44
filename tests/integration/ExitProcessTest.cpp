// The exit keeps what this run did not change, and the end of the session always wins: signals
// end the program in order without a question, also while a question is open or a page loads.
#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "RaveloProcesses.h"
#include "app/Settings.h"
#include "app/qt/RaveloApp.h"
#include "base/IniFile.h"

namespace ravelo {
namespace {

namespace fs = std::filesystem;

constexpr int kStartTimeoutMs = 60000;

struct Key {
    std::string section, key;
    bool operator<(const Key& o) const {
        return std::tie(section, key) < std::tie(o.section, o.key);
    }
};

// Every key the exit writes: the window state and bars, then the saved set (whose order the
// catalogue tests hold), except Running, which the exit must set to 0, and ExpWidth, written only
// while a side bar exists. The collector, link list and monitor windows do not exist in this run.
const std::vector<Key>& KeysTheExitWrites() {
    static const std::vector<Key> keys = [] {
        std::vector<Key> k;
        for (const char* name :
             {"AutoHide", "FullScreen", "Zoomed", "top", "left", "width", "height", "EnableProxy"})
            k.push_back({"Settings", name});
        k.push_back({"Bands", "bandb0"});
        k.push_back({"Bands", "Status"});
        for (const SaveStep& step : SaveOrder())
            if (step.option && step.option->key != "ExpWidth")
                k.push_back({std::string(step.option->section), std::string(step.option->key)});
        return k;
    }();
    return keys;
}

// A value unlike the built-in default of each key, chosen so that loading keeps it.
std::map<Key, std::string> NonDefaultValues(const fs::path& skinRoot) {
    std::map<Key, std::string> v;
    for (const Key& k : KeysTheExitWrites()) {
        const OptionDef* d = FindOption(k.section, k.key);
        if (!d) {
            ADD_FAILURE() << "not in the catalogue: " << k.section << "/" << k.key;
            continue;
        }
        if (d->type == OptionType::Str)
            v[k] = "kept-" + k.key;
        else if (d->type == OptionType::Bool)
            v[k] = d->intDefault ? "0" : "1";
        else
            v[k] = std::to_string(d->intDefault + 7);
    }
    // Values that must hold together or that loading would otherwise correct.
    v[{"Settings", "Zoomed"}] = "0";
    v[{"Settings", "top"}] = "40";
    v[{"Settings", "left"}] = "30";
    v[{"Settings", "width"}] = "640";
    v[{"Settings", "height"}] = "480";
    v[{"Settings", "PageMax"}] = "0";
    v[{"Settings", "NewSequence"}] = "2";
    // Four filter switches 1, 0, 1, 0 remember 5.
    v[{"Settings", "KillPop"}] = "1";
    v[{"Settings", "UseUrlFilter"}] = "0";
    v[{"Settings", "UseDialogFilter"}] = "1";
    v[{"Settings", "UseFlyingFilter"}] = "0";
    v[{"Settings", "EnableFilter"}] = "5";
    // The typed search keywords are rewritten as a list.
    v[{"SearchKey", "key0"}] = "newest words";
    v[{"SearchKey", "key1"}] = "older words";
    // A skin that exists, so the name is not replaced by "default".
    fs::create_directories(skinRoot / "kept-SkinName");
    return v;
}

class ExitTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        user_ = fs::path(dir_.path().toStdString()) / "User";
        fs::create_directories(user_);
        runs_ = std::make_unique<test::RaveloProcesses>(user_, dir_.path().toStdString());
    }

    void WriteIni(const std::map<Key, std::string>& values, const std::string& extra) {
        std::map<std::string, std::string> sections;
        sections["Settings"] = extra;
        for (const auto& [k, value] : values)
            sections[k.section] += k.key + "=" + value + "\n";
        std::ofstream out(user_ / "Ravelo.ini", std::ios::binary);
        for (const auto& [name, body] : sections)
            out << "[" << name << "]\n" << body;
    }

    std::string Value(const Key& k) const {
        return IniFile(user_ / "Ravelo.ini").GetString(k.section, k.key, "<missing>");
    }

    QProcess* Launch(const QStringList& extraArgs) {
        process_ = runs_->Launch(extraArgs);
        return process_;
    }
    ::testing::AssertionResult WaitReady() { return runs_->WaitReady(process_); }
    ::testing::AssertionResult TerminateAndWait() {
        return test::RaveloProcesses::Terminate(process_);
    }

    QTemporaryDir dir_;
    fs::path user_;
    std::unique_ptr<test::RaveloProcesses> runs_;
    QProcess* process_ = nullptr;
};

TEST_F(ExitTest, ExitKeepsEveryValueThisRunDidNotChange) {
    const fs::path skins = fs::path(dir_.path().toStdString()) / "skins";
    const auto values = NonDefaultValues(skins);
    WriteIni(values, "UseLngFile=0\nStartupMode=6\nRunning=0\nSkinPath=" + skins.string() + "/\n");
    ASSERT_TRUE(fs::exists(user_ / "Ravelo.ini"));

    Launch({});
    ASSERT_TRUE(WaitReady());
    EXPECT_EQ(Value({"Settings", "Running"}), "1");
    ASSERT_TRUE(TerminateAndWait());

    EXPECT_EQ(Value({"Settings", "Running"}), "0");
    for (const auto& [k, value] : values)
        EXPECT_EQ(Value(k), value) << k.section << "/" << k.key;
}

TEST_F(ExitTest, SignalWhileAPageLoadsEndsTheRunWithoutAQuestion) {
    // A server that takes the connection and never answers keeps the page loading.
    QTcpServer silent;
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost));
    std::vector<QTcpSocket*> held;
    QObject::connect(&silent, &QTcpServer::newConnection, [&] {
        while (QTcpSocket* s = silent.nextPendingConnection())
            held.push_back(s);
    });
    WriteIni({}, "UseLngFile=0\nStartupMode=6\nConfirmExit=1\nConfirmExitDowning=1\n");
    Launch({QStringLiteral("http://127.0.0.1:%1/slow.html").arg(silent.serverPort())});
    ASSERT_TRUE(WaitReady());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !held.empty(); }, kStartTimeoutMs));

    ASSERT_TRUE(TerminateAndWait());
    EXPECT_EQ(Value({"Settings", "Running"}), "0");
}

TEST_F(ExitTest, SettingsThatCannotBeKeptAreSaidOnceAndTheRunGoesOn) {
    // A folder where the settings file should be: nothing can be read or kept.
    fs::create_directories(user_ / "Ravelo.ini");
    Launch({});
    const QByteArray message = "cannot keep the settings in";
    QByteArray err;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            err += process_->readAllStandardError();
            return err.contains(message) || process_->state() == QProcess::NotRunning;
        },
        kStartTimeoutMs))
        << err.toStdString();
    ASSERT_EQ(process_->state(), QProcess::Running) << err.toStdString();
    // The language question of a first start is open now; the signal ends the run in order.
    ASSERT_TRUE(TerminateAndWait());
    err += process_->readAllStandardError();
    EXPECT_EQ(err.count(message), 1) << err.toStdString();
    EXPECT_TRUE(fs::is_directory(user_ / "Ravelo.ini"));
}

// The application object in this process, so the test can see the exit question and answer it.
class ExitQuestionTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        user_ = fs::path(dir_.path().toStdString()) / "User";
        fs::create_directories(user_);
        std::ofstream(user_ / "Ravelo.ini", std::ios::binary)
            << "[Settings]\nUseLngFile=0\nStartupMode=6\nConfirmExit=1\nConfirmExitDowning=0\n";
    }

    int Running() const { return IniFile(user_ / "Ravelo.ini").GetInt("Settings", "Running", -1); }

    static QMessageBox* OpenQuestion() {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible()) return box;
        return nullptr;
    }

    QTemporaryDir dir_;
    fs::path user_;
};

TEST_F(ExitQuestionTest, EndOfTheSessionWinsOverTheExitQuestion) {
    enum class Then { Signal, SessionEnd, NoThenSignal };
    for (Then then : {Then::Signal, Then::SessionEnd, Then::NoThenSignal}) {
        SCOPED_TRACE(static_cast<int>(then));
        auto app = std::make_unique<RaveloApp>();
        ASSERT_FALSE(app->Start({"--user-data-dir", user_.string()}).has_value());
        ASSERT_TRUE(QTest::qWaitFor([&] { return Running() == 1; }, kStartTimeoutMs));

        // The question runs its own loop: answer it from a timer inside that loop.
        QString asked;
        QTimer answer;
        answer.setInterval(20);
        QObject::connect(&answer, &QTimer::timeout, [&] {
            QMessageBox* box = OpenQuestion();
            if (!box) return;
            answer.stop();
            asked = box->text();
            switch (then) {
            case Then::Signal:
                ::raise(SIGTERM);
                break;
            case Then::SessionEnd:
                app->EndSession();
                break;
            case Then::NoThenSignal:
                if (QAbstractButton* no = box->button(QMessageBox::No))
                    QTest::mouseClick(no, Qt::LeftButton);
                break;
            }
        });
        answer.start();
        // The close box; it returns once the question is answered.
        app->MainFrame()->close();
        EXPECT_EQ(asked, "Do you really want to exit?");
        if (then == Then::NoThenSignal) {
            EXPECT_EQ(Running(), 1) << "No keeps the program running";
            ::raise(SIGTERM);
        }
        EXPECT_TRUE(QTest::qWaitFor([&] { return Running() == 0; }, 20000));
        EXPECT_EQ(OpenQuestion(), nullptr);
        app.reset();
        QCoreApplication::processEvents();
    }
}

} // namespace
} // namespace ravelo

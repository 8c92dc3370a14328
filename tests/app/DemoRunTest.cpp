// Whole runs of the demonstration in child processes: start, change controls, stop by closing
// the window or by "Finished", start again and find everything back.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <QWidget>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "FontForm.h"
#include "MainForm.h"
#include "TestSupport.h"

namespace {

constexpr const char* kVar = "TENAX_DEMO_RUN";
constexpr const char* kSignalVar = "TENAX_DEMO_SIGNAL";

// What a person can see of the controls that the run changes.
std::string Report() {
  TForm1& f = *Form1;
  std::ostringstream out;
  out << "Edit1=" << f.Edit1->Text() << "\n"
      << "ShowAll=" << f.ShowAll->Checked() << "\n"
      << "RadioButton5=" << f.RadioButton5->Checked() << "\n"
      << "ComboBox1=" << f.ComboBox1->ItemIndex() << ":" << f.ComboBox1->Text() << "\n"
      << "CheckBox2=" << f.CheckBox2->Checked() << "\n"
      << "RadioGroup1=" << f.RadioGroup1->ItemIndex() << " visible " << f.RadioGroup1->Visible() << "\n"
      << "DoTea=" << f.DoTea->Checked() << "\n"
      << "CheckListBox1=" << static_cast<int>(f.CheckListBox1->State(1)) << "\n"
      << "StringGrid1=" << f.StringGrid1->Cells(2, 3) << "\n"
      << "Memo1=" << f.Memo1->Lines().Text()
      << "RichEdit1=" << f.RichEdit1->Lines().Text()
      << "Speed=" << f.Speed->Position() << "\n"
      << "Pages=" << f.Pages->Text() << "/" << f.UpDown1->Position() << "\n"
      << "Label1=" << f.Label1->Font().Style().Contains(fsBold) << "\n"
      << "ListBox1=" << f.ListBox1->ItemIndex() << "\n"
      << "Employees=" << f.Employees->Text() << "\n"
      << "ActivePage=" << f.PageControl1->ActivePage()->Name() << "\n"
      << "Edit3=" << f.Edit3->Text() << "\n"
      << "BuyLabel=" << f.BuyLabel->Visible() << "\n";
  return out.str();
}

void Change() {
  TForm1& f = *Form1;
  f.Edit1->SetText("changed");
  f.ShowAll->SetChecked(true);
  f.RadioButton5->SetChecked(true);
  f.ComboBox1->SetItemIndex(2);
  f.CheckBox2->SetChecked(true);
  f.RadioGroup1->SetItemIndex(3);
  f.DoTea->SetChecked(false);
  f.CheckListBox1->SetState(1, cbChecked);
  f.StringGrid1->SetCells(2, 3, "cell");
  f.Memo1->Lines().SetText("first\nsecond=2");
  f.RichEdit1->Lines().SetText("rich\ntext");
  f.Speed->SetPosition(7);
  f.UpDown1->SetPosition(9);
  f.Label1->Font().SetStyle({fsBold});
  f.ListBox1->SetItemIndex(2);
  f.Employees->SetText("12");
  f.PageControl1->SetActivePage(f.EmployeeTab);
  // Outside the panel: not kept.
  f.Edit3->SetText("outside");
  f.Button4->Click();
}

// One run of the demonstration in this (child) process, as the variable says:
// "<dir>|<change|keep>|<close|finish>|<report file or empty>".
void RunDemo(const std::string& spec) {
  std::vector<std::string> parts;
  std::stringstream in(spec);
  for (std::string p; std::getline(in, p, '|');) parts.push_back(p);
  parts.resize(4);
  SetWindowsDirectory(parts[0]);
  Application->CreateForm(Form1);
  Application->CreateForm(FontForm);
  QTimer::singleShot(0, [parts] {
    if (!parts[3].empty()) WriteAll(parts[3], Report());
    if (parts[1] == "change") Change();
    if (parts[2] == "finish")
      Form1->Button2->Click();
    else
      Form1->Handle()->close();
  });
  Application->Run();
  Application->Teardown();
}

std::map<std::string, std::string> Files(const std::filesystem::path& dir) {
  std::map<std::string, std::string> files;
  for (const auto& e : std::filesystem::directory_iterator(dir))
    if (e.is_regular_file()) files[e.path().filename().string()] = ReadAll(e.path());
  return files;
}

// Tells the parent (descriptor 3) of every message box that comes up: no one will answer it.
class TBoxReporter : public QObject {
 protected:
  bool eventFilter(QObject* Watched, QEvent* Event) override {
    if (Event->type() == QEvent::Show)
      if (auto* box = qobject_cast<QMessageBox*>(Watched)) {
        const std::string line = "box " + box->text().toStdString() + "\n";
        [[maybe_unused]] const ssize_t n = write(3, line.data(), line.size());
      }
    return false;
  }
};

}  // namespace

// The demonstration whose state folder turns into a regular file while it runs (a disk
// unmounted, a folder replaced), so that the save at the end fails, for root too. Spec:
// "<folder>|<file for standard error>".
TEST(DemoRunChild, FailedSaveOnSignal) {
  const char* spec = getenv(kSignalVar);
  if (!spec) GTEST_SKIP();
  const std::string s = spec;
  const std::string dir = s.substr(0, s.find('|')), err = s.substr(s.find('|') + 1);
  const int fd = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  ASSERT_GE(fd, 0);
  dup2(fd, STDERR_FILENO);
  close(fd);
  SetWindowsDirectory(dir + "/state");
  Application->CreateForm(Form1);
  Application->CreateForm(FontForm);
  TBoxReporter reporter;
  qApp->installEventFilter(&reporter);
  QTimer::singleShot(0, [dir] {
    Form1->Edit1->SetText("changed");
    std::filesystem::rename(dir + "/state", dir + "/state-gone");
    WriteAll(dir + "/state", "");
    [[maybe_unused]] const ssize_t n = write(3, "ready\n", 6);
  });
  Application->Run();
  Application->Teardown();
}

TEST(DemoRunChild, Run) {
  const char* spec = getenv(kVar);
  if (!spec) GTEST_SKIP();
  RunDemo(spec);
}

TEST(DemoRun, StateComesBackAfterEitherStopAndBothStopsWriteTheSameFiles) {
  TempDir dir;
  const std::string d = dir.Path().string();
  const std::string before = dir.File("before.txt"), after = dir.File("after.txt");
  auto run = [&](const std::string& spec) {
    return RunChildTest("DemoRunChild.Run", kVar, spec);
  };

  // First run: the stored description's values; change them and close the window.
  ASSERT_EQ(run(d + "/state|change|close|" + before), 0);
  ASSERT_EQ(run(d + "/state|keep|close|" + after), 0);
  const std::string restored = ReadAll(after);
  EXPECT_NE(restored, ReadAll(before));
  for (const char* line :
       {"Edit1=changed\n", "ShowAll=1\n", "RadioButton5=1\n", "ComboBox1=2:Nicotine\n",
        "CheckBox2=1\n", "RadioGroup1=3 visible 0\n", "DoTea=0\n", "CheckListBox1=1\n",
        "StringGrid1=cell\n", "Memo1=first\nsecond=2\n", "RichEdit1=rich\ntext\n", "Speed=7\n",
        "Pages=9/9\n", "Label1=1\n", "ListBox1=2\n", "Employees=12\n",
        "ActivePage=EmployeeTab\n", "Edit3=Edit3\n", "BuyLabel=0\n"})
    EXPECT_NE(restored.find(line), std::string::npos) << line << "in\n" << restored;

  // The same changes stopped with "Finished" leave the same files.
  std::filesystem::create_directories(d + "/a");
  std::filesystem::create_directories(d + "/b");
  ASSERT_EQ(run(d + "/a|change|close|"), 0);
  const auto closed = Files(d + "/a");
  std::filesystem::rename(d + "/a", d + "/a-closed");
  std::filesystem::create_directories(d + "/a");
  ASSERT_EQ(run(d + "/a|change|finish|"), 0);
  const auto finished = Files(d + "/a");
  EXPECT_EQ(closed, finished);
  EXPECT_TRUE(closed.count("SunnyDay"));
  EXPECT_TRUE(closed.count("TenaxAll.Ini"));
}

// A session manager stops the demonstration with SIGTERM and its save fails: the message goes to
// standard error and the process ends on its own, as it does when the save succeeds.
TEST(DemoRun, AFailedSaveOnAStopSignalIsReportedOnStandardErrorAndTheProcessEnds) {
  TempDir dir;
  const std::string d = dir.Path().string(), err = dir.File("stderr.txt");
  std::filesystem::create_directories(d + "/state");
  int fds[2];
  ASSERT_EQ(pipe2(fds, O_CLOEXEC), 0);
  const pid_t pid =
      SpawnChildTest("DemoRunChild.FailedSaveOnSignal", kSignalVar, d + "|" + err, fds[1]);
  close(fds[1]);
  ASSERT_GT(pid, 0);
  // The child's lines until it ends (end of file): it is ready to be stopped, or a box is up.
  std::string received, line;
  std::vector<std::string> boxes;
  char c;
  while (read(fds[0], &c, 1) == 1) {
    if (c != '\n') {
      line += c;
      continue;
    }
    if (line == "ready") {
      kill(pid, SIGTERM);
    } else if (line.rfind("box ", 0) == 0) {
      boxes.push_back(line.substr(4));
      kill(pid, SIGKILL);  // it would wait for ever
    }
    received += line + ";";
    line.clear();
  }
  close(fds[0]);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(boxes.empty()) << "a message box waited for a person: " << boxes.front();
  ASSERT_TRUE(WIFEXITED(status)) << received;
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_NE(ReadAll(err).find("Unable to write to "), std::string::npos) << ReadAll(err);
}

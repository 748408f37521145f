// The card across time and processes: a second program, a retry, a card
// copied off and back, a journal someone else wrote.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "cli/cli_texts.h"
#include "cli/cli_fixture.h"
#include "cli/run_cli.h"
#include "editing/editing.h"
#include "sync/card_lock.h"
#include "sync/commit.h"
#include "sync/journal.h"
#include "sync/load.h"

namespace fenmora::testcli {
namespace {

namespace fs = std::filesystem;

// Every change fails from the nth on: a card pulled out mid-commit.
CommitResult CutCommit(CardSession& s, long n) {
  RealFileOps real;
  FaultyFileOps pulled(real, n);
  SilentProgress progress;
  const CommitPlan plan = PlanCommit(s, pulled);
  return ExecuteCommit(s, plan, pulled, progress);
}

std::string Still(const std::string& name) { return "\\PRIVATE\\DOCOMO\\STILL\\" + name; }

std::string Host() {
  char buf[256] = {};
  gethostname(buf, sizeof buf - 1);
  return buf;
}

class AcrossTime : public CliTest {
 protected:
  // Three photos of one size, as a camera makes them.
  void ThreePhotos() {
    card.WriteTable(MediaKind::Image, 0,
                    {{"STIL0001.JPG", "one", std::string(5000, '1')},
                     {"STIL0002.JPG", "two", std::string(5000, '2')},
                     {"STIL0003.JPG", "three", std::string(5000, '3')}});
  }
  // Image 1 deleted and the list renumbered, cut after the nth change.
  // Whether the cut left a journal.
  bool DeleteFirstCut(long n) {
    CardSession s = Reload();
    DeleteEntry(s.Catalogue(MediaKind::Image), s.space, 1);
    Renumber(s.profile, MediaKind::Image, s.Catalogue(MediaKind::Image));
    EXPECT_FALSE(CutCommit(s, n).Ok());
    return card.Exists(std::string("\\") + kJournalName);
  }
  // The titles the card lists now, each with the first byte of its file.
  std::vector<std::string> Listed() {
    std::vector<std::string> out;
    CardSession s = Reload();
    const MediaCatalogue& c = s.Catalogue(MediaKind::Image);
    for (int r = 1; r <= c.LiveCount(); ++r) {
      const MediaEntry* e = c.EntryAtRow(r);
      out.push_back(e->title + "=" + card.Read(Still(e->sourceName)).substr(0, 1));
    }
    return out;
  }
};

TEST_F(AcrossTime, ASecondWriterIsRefusedWhileTheFirstHoldsTheCard) {
  ThreePhotos();
  const auto before = card.Snapshot();
  const std::string ops = PcFile("ops.txt", "delete image 1\n");
  auto held = CardLock::Take(card.root());
  ASSERT_TRUE(held.lock);
  const CliRun second = RunCli({"apply", Card(), ops});
  EXPECT_EQ(second.exitCode, 1);
  EXPECT_NE(second.err.find("プロセス " + std::to_string(getpid())), std::string::npos) << second.err;
  auto now = card.Snapshot();
  now.erase(kLockName);
  EXPECT_EQ(now, before);
  held.lock.reset();
  EXPECT_EQ(RunCli({"apply", Card(), ops}).exitCode, 0);
  EXPECT_EQ(Listed(), (std::vector<std::string>{"two=2", "three=3"}));
  EXPECT_FALSE(card.Exists(std::string("\\") + kLockName));
}

TEST_F(AcrossTime, ARetryNeverGoesOnTopOfAnInterruptedUpdate) {
  ThreePhotos();
  ASSERT_TRUE(DeleteFirstCut(4));
  const auto cut = card.Snapshot();
  // The same command again: refused, saying what it found and the two ways out.
  const std::string ops = PcFile("ops.txt", "delete image 1\n");
  const CliRun retry = RunCli({"apply", Card(), ops});
  EXPECT_EQ(retry.exitCode, 1);
  EXPECT_NE(retry.err.find("fenmora-cli finish"), std::string::npos) << retry.err;
  EXPECT_NE(retry.err.find("fenmora-cli revert"), std::string::npos) << retry.err;
  EXPECT_EQ(card.Snapshot(), cut);
  const CliRun list = RunCli({"list", Card()});
  EXPECT_EQ(list.exitCode, 0);
  EXPECT_EQ(list.err.rfind((Fill(cli::say::kInterruptedLists, {kJournalName}) + Fill(cli::say::kRecoveryCommands, {Card()})), 0), 0u) << list.err;
  // Finished: only the photo the user deleted is gone.
  ASSERT_EQ(RunCli({"finish", Card()}).exitCode, 0);
  EXPECT_EQ(Listed(), (std::vector<std::string>{"two=2", "three=3"}));
}

// A reader that copies the card's content (a backup, an export) waits for a
// commit and refuses a card whose update was interrupted, naming the two ways
// out: a backup marked complete and an export never put a title on another
// photo. Once the update is finished, both go.
TEST_F(AcrossTime, ReadersNeverCopyACardBetweenTwoStates) {
  ThreePhotos();
  const fs::path into = pc.path() / "backups", exported = pc.path() / "exported";
  {
    auto held = CardLock::Take(card.root());  // another program, between its renames
    ASSERT_TRUE(held.lock);
    const CliRun backup = RunCli({"backup", Card(), "--into", into.string()});
    EXPECT_EQ(backup.exitCode, 1);
    EXPECT_NE(backup.err.find("プロセス " + std::to_string(getpid())), std::string::npos) << backup.err;
    const CliRun exporting = RunCli({"export", Card(), "--into", exported.string()});
    EXPECT_EQ(exporting.exitCode, 1);
    EXPECT_FALSE(fs::exists(into) && !fs::is_empty(into));
    EXPECT_FALSE(fs::exists(exported) && !fs::is_empty(exported));
  }
  ASSERT_TRUE(DeleteFirstCut(4));  // a commit cut between its renames
  for (const CliRun& refused : {RunCli({"backup", Card(), "--into", into.string()}),
                                RunCli({"export", Card(), "--into", exported.string()})}) {
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_NE(refused.err.find("finish"), std::string::npos) << refused.err;
    EXPECT_NE(refused.err.find("revert"), std::string::npos) << refused.err;
  }
  EXPECT_FALSE(fs::exists(into) && !fs::is_empty(into));
  EXPECT_FALSE(fs::exists(exported) && !fs::is_empty(exported));
  ASSERT_EQ(RunCli({"finish", Card()}).exitCode, 0);
  EXPECT_EQ(RunCli({"backup", Card(), "--into", into.string()}).exitCode, 0);
  EXPECT_EQ(RunCli({"export", Card(), "--into", exported.string()}).exitCode, 0);
  EXPECT_EQ(testcard::ReadBytes(exported / "images" / "001 two.jpg").substr(0, 1), "2");
}

// A lock another computer left, with an interrupted update under it: the
// listing says the update is interrupted, and every command that refuses
// names the file to remove once the user is sure; a lock a process of this
// computer left goes with the next finish even when it wrote no journal.
TEST_F(AcrossTime, ALockOfAnotherComputerIsNamedAndOneOfAGoneProcessGoes) {
  ThreePhotos();
  ASSERT_TRUE(DeleteFirstCut(4));
  const std::string lock = std::string("\\") + kLockName;
  card.Write(lock, "fenmora-lock another-computer 4242 " + std::to_string(std::time(nullptr)) + "\n");
  const CliRun list = RunCli({"list", Card()});
  EXPECT_EQ(list.exitCode, 0);
  EXPECT_NE(list.err.find((Fill(cli::say::kInterruptedLists, {kJournalName}) + Fill(cli::say::kRecoveryCommands, {Card()}))), std::string::npos) << list.err;
  const std::string ops = PcFile("ops.txt", "delete image 1\n");
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"finish", Card()}, {"revert", Card()}, {"apply", Card(), ops},
        {"backup", Card(), "--into", (pc.path() / "b").string()}, {"export", Card(), "--into", (pc.path() / "e").string()}}) {
    const CliRun refused = RunCli(args);
    EXPECT_NE(refused.exitCode, 0) << args[0];
    EXPECT_NE(refused.err.find((card.root() / kLockName).string()), std::string::npos) << args[0] << ": " << refused.err;
  }
  fs::remove(card.Host(lock));
  ASSERT_EQ(RunCli({"finish", Card()}).exitCode, 0);
  // A process of this computer that made its lock and died at once.
  const pid_t child = fork();
  if (child == 0) _exit(0);
  waitpid(child, nullptr, 0);
  card.Write(lock, "fenmora-lock " + Host() + " " + std::to_string(child) + " " + std::to_string(std::time(nullptr)) + "\n");
  EXPECT_EQ(RunCli({"finish", Card()}).exitCode, 0);
  EXPECT_FALSE(card.Exists(lock));
}

TEST_F(AcrossTime, ACardCopiedOffAndBackIsFinishedByWhatItsFilesAre) {
  int journaled = 0;
  for (long n = 1; n <= 10; ++n) {
    SCOPED_TRACE("cut at change " + std::to_string(n));
    fs::remove_all(card.root());
    fs::create_directories(card.Host("\\PRIVATE\\DOCOMO"));
    ThreePhotos();
    if (!DeleteFirstCut(n)) continue;
    ++journaled;
    // Copied off and back: every file gets a new time.
    for (const auto& e : fs::recursive_directory_iterator(card.root()))
      if (e.is_regular_file()) fs::last_write_time(e.path(), fs::file_time_type::clock::now() - std::chrono::hours(n));
    const CliRun finish = RunCli({"finish", Card()});
    ASSERT_EQ(finish.exitCode, 0) << finish.err;
    EXPECT_EQ(Listed(), (std::vector<std::string>{"two=2", "three=3"}));
    std::multiset<char> firstBytes;
    for (const auto& [path, bytes] : card.Snapshot())
      if (path.rfind("PRIVATE/DOCOMO/STILL/", 0) == 0) firstBytes.insert(bytes[0]);
    EXPECT_EQ(firstBytes, (std::multiset<char>{'2', '3'}));
  }
  EXPECT_GE(journaled, 4);
}

TEST_F(AcrossTime, AForgedJournalNeverReadsAFileOfTheComputer) {
  ThreePhotos();
  const std::string secret = PcFile("id_ed25519", "-----BEGIN OPENSSH PRIVATE KEY-----");
  // A journal that fits the card's tables and queues the secret as an added
  // photo.
  std::vector<TableOnCard> tables;
  std::map<std::string, std::string> hashes;
  HashCardTables(kProfile, card.root(), *std::make_unique<RealFileOps>(), hashes, nullptr, &tables);
  Journal j;
  for (const TableOnCard& t : tables) j.tables.push_back({t.kind, t.cardPath, true, *t.bytes, false, ""});
  // Its size and a fingerprint the forger could not know.
  j.files.push_back({{static_cast<std::int64_t>(std::string("-----BEGIN OPENSSH PRIVATE KEY-----").size()), 0,
                      "0123456789abcdef:35", ""}, "forged"});
  j.steps.push_back({StepAction::CopyIn, secret, "PRIVATE/DOCOMO/STILL/STIL0004.JPG.fmcopy", 0, -1});
  j.steps.push_back({StepAction::PlaceCopy, "PRIVATE/DOCOMO/STILL/STIL0004.JPG.fmcopy",
                     "PRIVATE/DOCOMO/STILL/STIL0004.JPG", 0, -1});
  card.Write(std::string("\\") + kJournalName, EncodeJournal(j));
  const std::string noop = PcFile("noop.txt", "# nothing\n");
  EXPECT_EQ(RunCli({"apply", Card(), noop}).exitCode, 1);
  const CliRun finish = RunCli({"finish", Card()});
  EXPECT_EQ(finish.exitCode, 1);
  EXPECT_NE(finish.err.find(secret), std::string::npos) << finish.err;
  for (const auto& [path, bytes] : card.Snapshot())
    EXPECT_EQ(bytes.find("PRIVATE KEY"), std::string::npos) << path;
  // A journal naming a file outside the card as one it renames is damaged:
  // never acted on, set aside by the next commit.
  j.steps[1].dest = "../../stolen";
  card.Write(std::string("\\") + kJournalName, EncodeJournal(j));
  const CliRun list = RunCli({"list", Card()});
  EXPECT_NE(list.err.find("fenmora-damaged.jnl"), std::string::npos) << list.err;
  EXPECT_EQ(RunCli({"apply", Card(), noop}).exitCode, 0);
  EXPECT_TRUE(card.Exists("\\fenmora-damaged.jnl"));
  EXPECT_FALSE(card.Exists(std::string("\\") + kJournalName));
  for (const char* name : {"STIL0001.JPG", "STIL0002.JPG", "STIL0003.JPG"})
    EXPECT_EQ(card.Read(Still(name)).size(), 5000u) << name;
}

}  // namespace
}  // namespace fenmora::testcli

namespace fenmora::testcli {
namespace {

TEST_F(AcrossTime, AFileOfTheCardsOwnFoldersIsNotAddedFromWhereTheCommitMovesIt) {
  ThreePhotos();
  const std::string ops = PcFile("ops.txt", "delete image 1\nrenumber image\nadd image " +
                                                 card.Host(Still("STIL0003.JPG")).string() + "\n");
  const CliRun run = RunCli({"apply", Card(), ops});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_NE(run.err.find("管理フォルダ"), std::string::npos) << run.err;
  // The rest was done; no item shows another's bytes.
  EXPECT_EQ(Listed(), (std::vector<std::string>{"two=2", "three=3"}));
}

TEST_F(AcrossTime, AUsersOwnFileWithTheScratchNameOutlivesEveryCommit) {
  ThreePhotos();
  card.Write(Still("mine.jpg.fmcopy"), "the user's own");
  const std::string ops = PcFile("ops.txt", "delete image 1\nrenumber image\n");
  ASSERT_EQ(RunCli({"apply", Card(), ops}).exitCode, 0);
  EXPECT_EQ(card.Read(Still("mine.jpg.fmcopy")), "the user's own");
}

// A small volume of its own (root only): the commit's copies need more room
// than the list's space shows while the deleted file is still there.
class TinyVolume {
 public:
  TinyVolume() : folder_("fenmora-tiny") {
    ok_ = getuid() == 0 && mount("tmpfs", folder_.path().c_str(), "tmpfs", 0, "size=160k") == 0;
  }
  ~TinyVolume() {
    if (ok_) umount2(folder_.path().c_str(), MNT_DETACH);
  }
  bool ok() const { return ok_; }
  const fs::path& path() const { return folder_.path(); }

 private:
  testcard::TempFolder folder_;
  bool ok_ = false;
};

TEST_F(AcrossTime, ACommitWhoseCopiesDoNotFitWritesNothing) {
  TinyVolume tiny;
  if (!tiny.ok()) GTEST_SKIP() << "needs root to mount a small tmpfs";
  const fs::path root = tiny.path() / "card";
  fs::create_directories(root / "PRIVATE" / "DOCOMO");
  testcard::WriteTable(root, MediaKind::Image, 0, {{"STIL0001.JPG", "old", std::string(90000, 'o')}});
  const auto before = testcard::SnapshotOf(root);
  const std::string photo = PcFile("photo.jpg", std::string(90000, 'p'));
  const std::string ops = PcFile("ops.txt", "delete image 1\nadd image " + photo + "\n");
  const CliRun run = RunCli({"apply", root.string(), ops, "--yes"});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_NE(run.err.find("空き容量"), std::string::npos) << run.err;
  EXPECT_EQ(testcard::SnapshotOf(root), before);
}

}  // namespace
}  // namespace fenmora::testcli

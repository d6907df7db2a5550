/*
 * Drives the simulated photo library through its permission prompt, its album scan and its saving
 * of pictures. The calls return before their results arrive, so each test makes a request, turns
 * the main run loop for a while and then looks at what the callbacks recorded. Scan and save
 * callbacks come on the main thread, but authorization answers come on another one, which is why
 * they are collected under a lock. Scans need the authorization status to be set first, since
 * without access they report an error instead of albums.
 */
#include "photos/PhotoLibrary.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <optional>
#include <vector>

#include "DeviceFixture.h"
#include "hw/Device.h"
#include "os/Queue.h"
#include "os/RunLoop.h"

namespace {

using photos::AuthorizationStatus;
using photos::PhotoLibrary;

class PhotoLibraryTest : public kvtest::DeviceTest {
  protected:
    // Asked for anew at each use, because loading another device profile puts a different library
    // in its place.
    PhotoLibrary& library() { return PhotoLibrary::current(); }

    // Filled by callbacks off the main thread while the test waits, so each access takes the
    // mutex.
    struct Answer {
        std::mutex mutex;
        std::vector<AuthorizationStatus> statuses;
        bool onMain = false;
    };
    // The callback holds its own share of the answer, so one that is late or never called cannot
    // point at a dead local.
    void request(const std::shared_ptr<Answer>& answer) {
        library().requestAuthorization([answer](AuthorizationStatus status) {
            std::lock_guard lock(answer->mutex);
            answer->statuses.push_back(status);
            // Once true it stays true, so a single answer on the main thread is enough to fail the
            // check.
            answer->onMain = answer->onMain || os::isMainThread();
        });
    }
    static void run(double seconds) {
        os::RunLoop::main().runFor(seconds);
        os::RunLoop::main().runUntilIdle(0);
    }

    // The lists run in parallel: position i in each belongs to the i-th group reported. The ends
    // and failures are counted apart.
    struct Scan {
        std::vector<std::string> names;
        std::vector<int64_t> photos, videos, all;
        std::vector<bool> posters;
        std::vector<uint32_t> types;
        int ends = 0;
        std::vector<int> failures;
    };
    // Both blocks write into the local result, so run(1) must deliver everything before this
    // returns. A scan finishes with either a null group or a failure.
    Scan scan(uint32_t types, size_t stopAfter = 100) {
        Scan s;
        library().enumerateGroupsWithTypes_usingBlock_failureBlock(
            types,
            [&](photos::AssetsGroup* group, bool& stop) {
                EXPECT_TRUE(os::isMainThread());
                // A null group marks the end of the scan, so nothing may be read from it.
                if (!group) {
                    ++s.ends;
                    return;
                }
                s.names.push_back(group->name());
                s.types.push_back(group->type());
                // The filter is state kept on the group and decides what numberOfAssets counts, so
                // it is set again before each count. The last one set, all assets, is in force
                // when the poster is read.
                group->setAssetsFilter(photos::AssetsFilter::AllPhotos);
                s.photos.push_back(group->numberOfAssets());
                group->setAssetsFilter(photos::AssetsFilter::AllVideos);
                s.videos.push_back(group->numberOfAssets());
                group->setAssetsFilter(photos::AssetsFilter::AllAssets);
                s.all.push_back(group->numberOfAssets());
                s.posters.push_back(!group->posterImage().isNull());
                // With the default of 100 the few albums here never reach the stop; 1 stops after
                // the first group.
                stop = s.names.size() >= stopAfter;
            },
            [&](int error) { s.failures.push_back(error); });
        run(1);
        return s;
    }
};

// An empty answer stands for a user who leaves the prompt alone. The heard list has one entry for
// each callback, so two requests give two.
struct PromptCase {
    const char* name;
    AuthorizationStatus initial;
    std::optional<AuthorizationStatus> answer;
    int prompts;
    std::vector<AuthorizationStatus> heard;
    AuthorizationStatus after;
};

// Found by GoogleTest through the argument's namespace, so a failing case shows its name and not
// its raw bytes.
void PrintTo(const PromptCase& c, std::ostream* os) {
    *os << c.name;
}

class PhotoPromptTest : public PhotoLibraryTest,
                        public ::testing::WithParamInterface<PromptCase> {};

TEST_P(PhotoPromptTest, RequestsAnswer) {
    const PromptCase& c = GetParam();
    library().setAuthorizationStatus(c.initial);
    library().setAuthorizationAnswer(c.answer);
    auto answer = std::make_shared<Answer>();
    request(answer);
    request(answer);  // a second request while the prompt is up asks nothing more
    run(0.4);
    // A status that is already known may be reported at once, so only the undetermined cases can
    // be required to be silent this early.
    if (c.initial == AuthorizationStatus::NotDetermined) {
        // The lock ends with this block. Held during the next run, it would block the thread that
        // delivers the answer.
        std::lock_guard lock(answer->mutex);
        EXPECT_TRUE(answer->statuses.empty()) << "before the user's answer";
    }
    run(5);
    // Two requests lead to one prompt at most, and both callers hear its answer.
    EXPECT_EQ(library().prompts(), c.prompts);
    std::lock_guard lock(answer->mutex);
    EXPECT_EQ(answer->statuses, c.heard);
    EXPECT_FALSE(answer->onMain);
    EXPECT_EQ(library().authorizationStatus(), c.after);
}

using A = AuthorizationStatus;
// In the last case the prepared answer differs from the status on purpose: Restricted is already
// settled, so no prompt appears and both requests hear Restricted. With no answer given, the
// prompt is shown once, nobody hears anything and the status stays undetermined.
INSTANTIATE_TEST_SUITE_P(
    Answers, PhotoPromptTest,
    ::testing::Values(
        PromptCase{"allowed",
                   A::NotDetermined,
                   A::Authorized,
                   1,
                   {A::Authorized, A::Authorized},
                   A::Authorized},
        PromptCase{"refused", A::NotDetermined, A::Denied, 1, {A::Denied, A::Denied}, A::Denied},
        PromptCase{
            "limited", A::NotDetermined, A::Limited, 1, {A::Limited, A::Limited}, A::Limited},
        PromptCase{"never answered", A::NotDetermined, std::nullopt, 1, {}, A::NotDetermined},
        PromptCase{"known already",
                   A::Restricted,
                   A::Authorized,
                   0,
                   {A::Restricted, A::Restricted},
                   A::Restricted}));

TEST_F(PhotoLibraryTest, AlbumsAndTheRollWithTheirCounts) {
    library().setAuthorizationStatus(A::Authorized);
    // Group types are bits, so several can be asked for together.
    const Scan s = scan(photos::kGroupAlbum | photos::kGroupSavedPhotos);
    // The profile lists the roll first; the library gives it last.
    EXPECT_EQ(s.names, (std::vector<std::string>{"Holiday", "Screenshots", "Recents"}));
    EXPECT_EQ(s.types, (std::vector<uint32_t>{photos::kGroupAlbum, photos::kGroupAlbum,
                                              photos::kGroupSavedPhotos}));
    EXPECT_EQ(s.photos, (std::vector<int64_t>{96, 41, 812}));
    EXPECT_EQ(s.videos, (std::vector<int64_t>{4, 0, 37}));
    // Photos and videos together: 96 + 4, 41 + 0 and 812 + 37.
    EXPECT_EQ(s.all, (std::vector<int64_t>{100, 41, 849}));
    EXPECT_EQ(s.ends, 1);
    EXPECT_TRUE(s.failures.empty());

    EXPECT_EQ(scan(photos::kGroupAlbum).names,
              (std::vector<std::string>{"Holiday", "Screenshots"}));
    const Scan stopped = scan(photos::kGroupAll, 1);
    EXPECT_EQ(stopped.names.size(), 1u);
    // Stopping early still brings the closing null group, so a caller can rely on it for cleaning
    // up.
    EXPECT_EQ(stopped.ends, 1);

    // Replaces the profile's albums. The empty name must come through as it is, and 3 assets of
    // one kind are enough for a poster.
    library().setAlbums({{"", false, 0, 0}, {"Clips", false, 0, 3}});
    const Scan odd = scan(photos::kGroupAll);
    EXPECT_EQ(odd.names, (std::vector<std::string>{"", "Clips"}));
    EXPECT_EQ(odd.posters, (std::vector<bool>{false, true}));  // an empty album has no poster
}

TEST_F(PhotoLibraryTest, WithoutAccessTheScanFails) {
    for (A status : {A::NotDetermined, A::Denied, A::Restricted}) {
        library().setAuthorizationStatus(status);
        const Scan s = scan(photos::kGroupAll);
        EXPECT_TRUE(s.names.empty());
        EXPECT_EQ(s.ends, 0);
        // The failure takes the place of the closing null group; a caller waiting for the latter
        // alone would wait for ever.
        EXPECT_EQ(s.failures, std::vector<int>{photos::kErrorAccessUserDenied});
    }
    library().setAuthorizationStatus(A::Limited);
    // Limited access is enough for a scan to run to its end.
    EXPECT_EQ(scan(photos::kGroupAll).ends, 1);
}

TEST_F(PhotoLibraryTest, SavingAPictureAsksOnceThenAddsItToTheRoll) {
    const gfx::Image picture = gfx::Image::withColor(gfx::Color::black(), {4, 4});
    std::vector<std::optional<int>> results;
    // The error is an optional in which empty means success. The callback refers to the local
    // results, so run(1) has to deliver it before the test moves on.
    auto save = [&](const gfx::Image& image) {
        library().writeImageToSavedPhotosAlbum(image, [&](std::optional<int> error) {
            EXPECT_TRUE(os::isMainThread());
            results.push_back(error);
        });
        run(1);
    };
    // Not asked yet: the prompt, then the save once the user allows it.
    ASSERT_EQ(library().authorizationStatus(), A::NotDetermined);
    // No answer was prepared, so the library's default one applies. It allows the save, and both
    // prompt and save fit in the one second.
    save(picture);
    EXPECT_EQ(library().prompts(), 1);
    // An empty image fails for its own reason even though access has been granted by now.
    save(gfx::Image());
    library().setAuthorizationStatus(A::Denied);
    save(picture);
    EXPECT_EQ(results, (std::vector<std::optional<int>>{std::nullopt, photos::kErrorNoImage,
                                                        photos::kErrorAccessUserDenied}));
    // Of the three attempts only the successful one left a picture behind.
    EXPECT_EQ(library().savedImages().size(), 1u);
    // Access was denied for the last save, and the scan needs it back.
    library().setAuthorizationStatus(A::Authorized);
    const Scan s = scan(photos::kGroupSavedPhotos);
    // The profile's 812 photos plus the one saved.
    EXPECT_EQ(s.photos, std::vector<int64_t>{813}) << "one more in the roll";

    // A library without a roll gets one.
    library().setAlbums({});
    save(picture);
    EXPECT_EQ(scan(photos::kGroupSavedPhotos).photos, std::vector<int64_t>{1});
}

TEST_F(PhotoLibraryTest, EachProfileHasItsOwnLibrary) {
    loadDevice("iphone-8");
    EXPECT_EQ(library().authorizationStatus(), A::NotDetermined);
    // The fresh library is undetermined again, and the scan on the next line would fail without
    // this.
    library().setAuthorizationStatus(A::Authorized);
    EXPECT_EQ(scan(photos::kGroupAll).names, (std::vector<std::string>{"Family", "Recents"}));
    loadDevice("ipod-touch-7");
    // The access granted on the previous profile does not carry over.
    EXPECT_EQ(library().authorizationStatus(), A::NotDetermined);
}

}  // namespace

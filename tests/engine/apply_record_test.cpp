// Key blocks and kept copies, and the bounds-checked walk over the scan list.
#include <algorithm>

#include "engine_fixture.h"

namespace engine_testing {
namespace {

Bytes BlockBytes(DWORD ref) {
  HGLOBAL memory = KeyRefToHandle(ref);
  const BYTE* block = static_cast<const BYTE*>(GlobalLock(memory));
  Bytes bytes(block, block + GlobalSize(memory));
  GlobalUnlock(memory);
  return bytes;
}

ULONG WordAt(const Bytes& bytes, size_t offset) {
  ULONG value;
  std::memcpy(&value, bytes.data() + offset, 4);
  return value;
}

using KeyBlocks = EngineTest;

TEST_F(KeyBlocks, WepAndWpaBlocksHaveTheDriverLayout) {
  const BYTE key40[5] = {1, 2, 3, 4, 5};
  const BYTE key104[13] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13};
  BYTE psk[32];
  for (int i = 0; i < 32; ++i) psk[i] = static_cast<BYTE>(0xA0 + i);
  struct Case {
    DWORD ref;
    size_t size;
    ULONG index;
    ULONG keyLength;
    BYTE bssid;
    const BYTE* material;
  };
  const Case cases[] = {{NewWepKeyBlock(1, FALSE, key40, 5), 44, 0x00000000, 5, 0xFF, key40},
                        {NewWepKeyBlock(2, TRUE, key104, 13), 52, 0x80000001, 13, 0xFF, key104},
                        {NewWpaKeyBlock(psk), 71, 0x80000000, 32, 0x00, psk}};
  for (const Case& c : cases) {
    ASSERT_NE(c.ref, 0u);
    Bytes block = BlockBytes(c.ref);
    ASSERT_EQ(block.size(), c.size);
    EXPECT_EQ(WordAt(block, 0), c.size);
    EXPECT_EQ(WordAt(block, 4), c.index);
    EXPECT_EQ(WordAt(block, 8), c.keyLength);
    EXPECT_EQ(Bytes(block.begin() + 12, block.begin() + 18), Bytes(6, c.bssid));
    EXPECT_EQ(Bytes(block.begin() + 18, block.begin() + 32), Bytes(14, 0));
    EXPECT_EQ(Bytes(block.begin() + 32, block.begin() + 32 + c.keyLength), Bytes(c.material, c.material + c.keyLength));
    FreeKeyBlock(c.ref);
  }
  EXPECT_EQ(NewWepKeyBlock(1, FALSE, key104, 33), 0u) << "a key longer than 32 bytes is refused";
  EXPECT_EQ(LeakedBlocks(), 0u);
}

TEST_F(KeyBlocks, KeptKeyRebuildsTheSameBlockAndStaysInsideShortBlocks) {
  const BYTE key[13] = {9, 8, 7, 6, 5, 4, 3, 2, 1, 0, 1, 2, 3};
  DWORD ref = NewWepKeyBlock(3, TRUE, key, 13);
  KeptKey kept;
  KeepKey(&kept, ref);
  EXPECT_EQ(kept.Length(), 52u);
  EXPECT_EQ(kept.KeyLength(), 13u);
  DWORD again = RebuildKey(kept, 52);
  EXPECT_EQ(BlockBytes(again), BlockBytes(ref));
  FreeKeyBlock(again);
  FreeKeyBlock(ref);

  // A block shorter than its header claims: only its own bytes are read.
  HGLOBAL shortBlock = GlobalAlloc(GHND, 36);
  BYTE* bytes = static_cast<BYTE*>(GlobalLock(shortBlock));
  ULONG head[3] = {52, 0, 13};
  std::memcpy(bytes, head, sizeof(head));
  std::memset(bytes + 32, 0x5A, 4);
  GlobalUnlock(shortBlock);
  KeepKey(&kept, HandleToKeyRef(shortBlock));
  EXPECT_EQ(kept.KeyLength(), 13u);
  EXPECT_EQ(Bytes(kept.Material, kept.Material + 5), (Bytes{0x5A, 0x5A, 0x5A, 0x5A, 0}));
  GlobalFree(shortBlock);

  // A key that claims more material than the kept room: the rebuilt block has the kept head alone.
  HGLOBAL longKey = GlobalAlloc(GHND, WPA_KEY_BLOCK_SIZE);
  bytes = static_cast<BYTE*>(GlobalLock(longKey));
  ULONG longHead[3] = {WPA_KEY_BLOCK_SIZE, NDIS_802_11_KEY_TRANSMIT, 40};
  std::memcpy(bytes, longHead, sizeof(longHead));
  std::memset(bytes + 32, 0x6B, WPA_KEY_BLOCK_SIZE - 32);
  GlobalUnlock(longKey);
  KeepKey(&kept, HandleToKeyRef(longKey));
  DWORD rebuilt = RebuildKey(kept, WPA_KEY_BLOCK_SIZE);
  Bytes expected = BlockBytes(HandleToKeyRef(longKey));
  std::fill(expected.begin() + KEPT_KEY_HEAD_SIZE, expected.end(), 0);
  EXPECT_EQ(BlockBytes(rebuilt), expected);
  FreeKeyBlock(rebuilt);
  GlobalFree(longKey);

  KeepKey(&kept, 0x7FFFFFF0);  // names no block
  EXPECT_EQ(kept.Length(), 0u);
  EXPECT_EQ(LeakedBlocks(), 0u);
}

TEST_F(KeyBlocks, UnsentRecordFreesTheKeysItsModeCarries) {
  const BYTE key[5] = {1, 2, 3, 4, 5};
  BYTE psk[32] = {};
  struct Case {
    ULONG mode, encryption;
  };
  for (Case c : {Case{0, 0}, Case{1, 1}, Case{4, 4}, Case{5, 4}, Case{3, 0}, Case{0, 1}}) {
    ProfileApplyRecord* record = AllocApplyRecord();
    record->AuthenticationMode = c.mode;
    record->EncryptionStatus = c.encryption;
    if (c.mode >= 4) {
      record->WpaKey = NewWpaKeyBlock(psk);
      record->WpaKeySize = WPA_KEY_BLOCK_SIZE;
    } else {
      record->WepKeys[0] = {NewWepKeyBlock(1, TRUE, key, 5), 44};
      record->WepKeys[2] = {NewWepKeyBlock(3, FALSE, key, 5), 44};
    }
    FreeUnsentApplyRecord(record);
    EXPECT_EQ(LeakedBlocks(), 0u) << "mode " << c.mode;
  }
}

// ---- the scan list ----

class ListBuilder {
 public:
  ListBuilder& Entry(const std::string& ssid, ULONG ieLength = 12, LONG rssi = -60) {
    ULONG length = static_cast<ULONG>((offsetof(NDIS_WLAN_BSSID_EX, IEs) + ieLength + 3) / 4 * 4);
    return Raw(length, ieLength, static_cast<ULONG>(ssid.size()), ssid, rssi);
  }
  ListBuilder& Raw(ULONG length, ULONG ieLength, ULONG ssidLength, const std::string& ssid = "", LONG rssi = -60,
                   size_t bytes = 0) {
    size_t at = bytes_.size();
    bytes_.resize(at + (bytes != 0 ? bytes : std::max<size_t>(length, offsetof(NDIS_WLAN_BSSID_EX, IEs))));
    NDIS_WLAN_BSSID_EX head{};
    head.Length = length;
    head.Ssid.SsidLength = ssidLength;
    std::memcpy(head.Ssid.Ssid, ssid.data(), std::min<size_t>(ssid.size(), 32));
    head.Rssi = rssi;
    head.IELength = ieLength;
    std::memcpy(bytes_.data() + at, &head, std::min(bytes_.size() - at, offsetof(NDIS_WLAN_BSSID_EX, IEs)));
    ++count_;
    return *this;
  }
  ListBuilder& Count(ULONG count) {
    count_override_ = count;
    return *this;
  }
  ListBuilder& Truncate(size_t size) {
    truncate_ = size;
    return *this;
  }
  // Copied into an aligned global-memory block, as the driver's answer lands in the main frame's buffer.
  std::vector<std::string> Walk() const {
    Bytes list = bytes_;
    ULONG count = count_override_ ? *count_override_ : count_;
    std::memcpy(list.data(), &count, 4);
    if (truncate_) list.resize(*truncate_);
    HGLOBAL memory = GlobalAlloc(GHND, list.size() + 1);
    BYTE* buffer = static_cast<BYTE*>(GlobalLock(memory));
    std::memcpy(buffer, list.data(), list.size());
    std::vector<std::string> ssids;
    CBssidListWalker walker(buffer, list.size());
    while (const NDIS_WLAN_BSSID_EX* entry = walker.Next()) {
      ssids.emplace_back(reinterpret_cast<const char*>(entry->Ssid.Ssid), BssidEntrySsidLength(entry));
    }
    GlobalFree(memory);
    return ssids;
  }

 private:
  Bytes bytes_ = Bytes(4, 0);
  ULONG count_ = 0;
  std::optional<ULONG> count_override_;
  std::optional<size_t> truncate_;
};

using Strings = std::vector<std::string>;

// `count` entries named "n<i>", the i-th with `ieLength(i)` bytes of IEs.
template <class IeLength>
std::pair<ListBuilder, Strings> NumberedEntries(int count, IeLength ieLength) {
  ListBuilder list;
  Strings names;
  for (int i = 0; i < count; ++i) {
    names.push_back(std::string("n").append(std::to_string(i)));
    list.Entry(names.back(), ieLength(i));
  }
  return {list, names};
}

TEST(BssidListWalk, EndsTheListAtTheFirstEntryThatDoesNotHoldTogether) {
  const ULONG kFixed = offsetof(NDIS_WLAN_BSSID_EX, IEs);
  // Every Length from the fixed fields on, in steps of 4, up to IEs of a whole kilobyte and one of 60 KB.
  const auto [everyLength, everyName] =
      NumberedEntries(258, [](int i) { return i < 257 ? static_cast<ULONG>(4 * i) : 60000u; });
  // 1000 entries of 128 bytes: twice what the first buffer holds.
  const auto [large, largeNames] = NumberedEntries(1000, [](int) { return 12u; });
  struct Case {
    const char* what;
    ListBuilder list;
    Strings expected;
  };
  const Case cases[] = {
      {"every length an entry may have", everyLength, everyName},
      {"list larger than 64 KB", large, largeNames},
      {"whole list", ListBuilder().Entry("a").Entry("bb", 30).Entry("ccc", 0), {"a", "bb", "ccc"}},
      {"count below the entries", ListBuilder().Entry("a").Entry("b").Count(1), {"a"}},
      {"count too large", ListBuilder().Entry("a").Entry("b").Count(1000), {"a", "b"}},
      {"count of zero", ListBuilder().Entry("a").Count(0), {}},
      {"zero-length entry", ListBuilder().Entry("a").Raw(0, 0, 1, "z").Entry("c"), {"a"}},
      // Below 116 bytes an entry has no IELength: what lies there is not read.
      {"112 bytes, no IELength", ListBuilder().Entry("a").Raw(kFixed - 4, 9999, 1, "s", -60, kFixed), {"a", "s"}},
      {"older 104-byte layout", ListBuilder().Entry("a").Raw(104, 0, 1, "o", -60, 104).Entry("c"), {"a", "o", "c"}},
      {"length below 104", ListBuilder().Entry("a").Raw(100, 0, 1, "s", -60, 104).Entry("c"), {"a"}},
      {"104 bytes past the buffer's end", ListBuilder().Entry("a").Raw(104, 0, 1, "t", -60, 100), {"a"}},
      {"length past the buffer", ListBuilder().Entry("a").Raw(kFixed + 400, 0, 1, "p", -60, kFixed + 8), {"a"}},
      {"entry cut by the buffer's end", ListBuilder().Entry("a").Entry("b").Truncate(4 + 128 + 60), {"a"}},
      {"IE length past the entry", ListBuilder().Entry("a").Raw(kFixed + 12, 13, 1, "i"), {"a"}},
      {"length not a multiple of 4", ListBuilder().Raw(kFixed + 2, 0, 1, "m", -60, kFixed + 4), {}},
      // An SSID longer than its field is cut to the field; the entry holds together, the walk goes on.
      {"SSID length past its field", ListBuilder().Entry("a").Raw(kFixed, 0, 33, "x").Entry("c"),
       {"a", "x" + std::string(31, '\0'), "c"}},
      {"SSID length far past its field",
       ListBuilder().Raw(kFixed, 0, 0xFFFFFFFF, std::string(32, 's')).Entry("c"), {std::string(32, 's'), "c"}},
      {"buffer without a count", ListBuilder().Truncate(3), {}},
  };
  for (const Case& c : cases) EXPECT_EQ(c.list.Walk(), c.expected) << c.what;
  EXPECT_EQ(CountBssidListEntries(nullptr, 0), 0u);
}

using ScanListFetch = EngineTest;

// A list of `bytes` bytes whose count says one entry, marked at its first and last byte.
Bytes MarkedList(size_t bytes) {
  Bytes list(bytes, 0);
  const Bytes count = WordBytes(1);
  std::copy(count.begin(), count.end(), list.begin());
  list.back() = 0x5A;
  return list;
}

TEST_F(ScanListFetch, BufferGrowsToTheListAndKeepsItsSize) {
  using TooSmall = FakeDriver::TooSmall;
  struct Case {
    const char* what;
    TooSmall refusal;
    size_t listBytes;
    BOOL fetched;
    DWORD bufferSize;
    size_t queries;
  };
  const Case cases[] = {
      {"fits the first buffer", TooSmall::kRefuseNamingSize, 60000, TRUE, BSSID_LIST_BUFFER_SIZE, 1},
      {"driver names the size", TooSmall::kRefuseNamingSize, 200000, TRUE, 200000, 2},
      {"driver names no size: doubled", TooSmall::kRefuse, 200000, TRUE, 4 * BSSID_LIST_BUFFER_SIZE, 3},
      {"at the limit exactly", TooSmall::kRefuseNamingSize, BSSID_LIST_BUFFER_LIMIT, TRUE, BSSID_LIST_BUFFER_LIMIT, 2},
      {"past the limit", TooSmall::kRefuseNamingSize, BSSID_LIST_BUFFER_LIMIT + 4, FALSE, BSSID_LIST_BUFFER_LIMIT, 2},
      {"past the limit, no size named", TooSmall::kRefuse, BSSID_LIST_BUFFER_LIMIT + 4, FALSE,
       BSSID_LIST_BUFFER_LIMIT, 9},
  };
  for (const Case& c : cases) {
    FreeBssidListBuffer();
    ASSERT_TRUE(AllocBssidListBuffer());
    BssidListBuffer[0] = 7;  // what an earlier answer left
    driver_.log.clear();
    driver_.tooSmall = c.refusal;
    driver_.answers[OID_802_11_BSSID_LIST] = MarkedList(c.listBytes);
    EXPECT_EQ(FetchBssidList(), c.fetched) << c.what;
    EXPECT_EQ(BssidListBufferSize, c.bufferSize) << c.what;
    EXPECT_EQ(driver_.Requests(OID_802_11_BSSID_LIST).size(), c.queries) << c.what;
    if (c.fetched) {
      EXPECT_EQ(BssidListBuffer[c.listBytes - 1], 0x5A) << c.what;
    } else {
      EXPECT_EQ(BssidListBuffer[0], 7) << c.what << ": a list not read leaves the bytes held";
    }
  }
  // A smaller list later is read into the grown buffer at once.
  driver_.log.clear();
  driver_.answers[OID_802_11_BSSID_LIST] = MarkedList(1000);
  EXPECT_TRUE(FetchBssidList());
  EXPECT_EQ(BssidListBufferSize, static_cast<DWORD>(BSSID_LIST_BUFFER_LIMIT));
  EXPECT_EQ(driver_.Requests(OID_802_11_BSSID_LIST).size(), 1u);
}

TEST_F(ScanListFetch, OtherRefusalsAreNotRepeated) {
  ASSERT_TRUE(AllocBssidListBuffer());
  driver_.refuse[OID_802_11_BSSID_LIST] = -1;
  EXPECT_FALSE(FetchBssidList());
  EXPECT_EQ(driver_.Requests(OID_802_11_BSSID_LIST).size(), 1u);
  EXPECT_EQ(BssidListBufferSize, static_cast<DWORD>(BSSID_LIST_BUFFER_SIZE));
  FreeBssidListBuffer();
  EXPECT_FALSE(FetchBssidList()) << "no buffer: nothing is asked";
  EXPECT_EQ(driver_.Requests(OID_802_11_BSSID_LIST).size(), 1u);
}

TEST_F(ScanListFetch, WindowCopyFollowsTheBufferSize) {
  BssidListCopy copy{};
  ASSERT_TRUE(RefreshBssidListCopy(&copy));
  EXPECT_EQ(copy.size, static_cast<DWORD>(BSSID_LIST_BUFFER_SIZE)) << "no buffer yet: an empty list";
  EXPECT_EQ(CountBssidListEntries(copy.bytes, copy.size), 0u);
  ASSERT_TRUE(AllocBssidListBuffer());
  driver_.tooSmall = FakeDriver::TooSmall::kRefuseNamingSize;
  driver_.answers[OID_802_11_BSSID_LIST] = MarkedList(300000);
  ASSERT_TRUE(FetchBssidList());
  ASSERT_TRUE(RefreshBssidListCopy(&copy));
  EXPECT_EQ(copy.size, 300000u);
  EXPECT_EQ(copy.bytes[299999], 0x5A);
  FreeBssidListCopy(&copy);
  EXPECT_EQ(copy.bytes, nullptr);
}

}  // namespace
}  // namespace engine_testing

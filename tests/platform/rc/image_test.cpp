// The version block builder and reader, and the resource image writer and reader, on their own.
#include <gtest/gtest.h>

#include "zx/rc/pe_image.h"
#include "zx/rc/version_block.h"

namespace {

using zx::rc::ImageStatus;

zx::rc::VersionFields SampleFields() {
  zx::rc::VersionFields f;
  f.file_version[0] = 0x00020001;
  f.file_version[1] = 0x00000003;
  f.tables.push_back({"040904B0", {{"CompanyName", "Marvono"}, {"FileDescription", "無線 ☂ \xF0\x9F\x93\xB6"}}});
  f.translations.emplace_back(0x409, 1200);
  return f;
}

TEST(VersionBlock, BuildsATreeTheReaderWalks) {
  auto block = zx::rc::BuildVersionBlock(SampleFields());
  ASSERT_TRUE(block);
  auto root = zx::rc::CheckVersionBlock(*block);
  ASSERT_TRUE(root);
  EXPECT_EQ(root->end, block->size());
  auto top = zx::rc::VersionChildren(*block, *root);
  ASSERT_TRUE(top && top->size() == 2u);
  EXPECT_EQ((*top)[0].key, u"StringFileInfo");
  EXPECT_EQ((*top)[1].key, u"VarFileInfo");
  auto tables = zx::rc::VersionChildren(*block, (*top)[0]);
  ASSERT_TRUE(tables && tables->size() == 1u);
  EXPECT_TRUE(zx::rc::VersionKeyEquals((*tables)[0].key, "040904b0"));
  auto strings = zx::rc::VersionChildren(*block, (*tables)[0]);
  ASSERT_TRUE(strings && strings->size() == 2u);
  const auto& text = (*strings)[1];
  EXPECT_EQ(text.type, 1);
  std::u16string value(text.value_length - 1, u'\0');
  for (std::size_t i = 0; i < value.size(); ++i)
    value[i] = static_cast<char16_t>((*block)[text.value_offset + 2 * i] | ((*block)[text.value_offset + 2 * i + 1] << 8));
  EXPECT_EQ(zx::rc::Utf8FromUtf16(value), "無線 ☂ \xF0\x9F\x93\xB6");
}

TEST(VersionBlock, RefusesABlockPastSixtyFourKilobytes) {
  zx::rc::VersionFields f;
  f.tables.push_back({"040904B0", {{"Comments", std::string(40000, 'x')}}});
  EXPECT_FALSE(zx::rc::BuildVersionBlock(f));
}

TEST(VersionBlock, TextConversions) {
  struct Case {
    std::string utf8;
    std::u16string utf16;
  } cases[] = {
      {"abc", u"abc"},
      {"\xC3\xA9\xE7\x84\xA1", u"é無"},
      {"\xF0\x9F\x93\xB6", u"\U0001F4F6"},
      {"a\xC3", u"a\uFFFD"},        // cut sequence
      {"\xC0\xAF", u"\uFFFD\uFFFD"},  // overlong
      {"\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},  // a surrogate written in UTF-8
  };
  for (const auto& c : cases) EXPECT_EQ(zx::rc::Utf16FromUtf8(c.utf8), c.utf16) << c.utf8;
  EXPECT_EQ(zx::rc::Utf8FromUtf16(u"x\xD800y"), "x\xEF\xBF\xBDy");
}

TEST(ResourceImage, WritesAndFindsItsResource) {
  const std::vector<unsigned char> data = {1, 2, 3, 4, 5};
  zx::rc::ImageLayout layout;
  const auto image = zx::rc::WriteResourceImage(16, 1, 1028, data, &layout);
  std::span<const unsigned char> found;
  ASSERT_EQ(zx::rc::FindResource(image, 16, 1, &found), ImageStatus::kFound);
  EXPECT_EQ(std::vector<unsigned char>(found.begin(), found.end()), data);
  EXPECT_EQ(found.data(), image.data() + layout.data);
  EXPECT_EQ(zx::rc::FindResource(image, 3, 1, &found), ImageStatus::kNoType);
  EXPECT_EQ(zx::rc::FindResource(image, 16, 2, &found), ImageStatus::kNoName);
  // Cut anywhere inside its headers or its resource tree, it is no image any more.
  for (std::size_t cut : {std::size_t{0}, std::size_t{2}, layout.pe_header + 2, layout.optional_header + 10,
                          layout.section_table + 20, layout.resource_section + 4, layout.data + 2})
    EXPECT_EQ(zx::rc::FindResource(std::span(image).first(cut), 16, 1, &found), ImageStatus::kNotImage) << cut;
}

}  // namespace

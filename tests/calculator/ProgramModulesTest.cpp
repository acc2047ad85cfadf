#include <gtest/gtest.h>

#include "ProgramModules.h"
#include "gif/GIFImage.h"
#include "graphics/GraphicFormats.h"

// The program's start-up registers the GIF picture class with the picture framework, and
// its shut-down takes it away again.
TEST(ProgramModules, StartUpRegistersTheGifFormat) {
  TModuleTable modules;
  AddProgramModules(modules);
  ASSERT_EQ(nullptr, TGraphicFormats::FindFileFormat("gif"));
  modules.Initialize();
  const TFileFormat* format = TGraphicFormats::FindFileFormat("gif");
  ASSERT_NE(nullptr, format);
  EXPECT_EQ("TGIFImage", format->ClassName);
  EXPECT_EQ("GIF Image", format->Description);
  EXPECT_NE(nullptr, dynamic_cast<TGIFImage*>(format->Create().get()));
  modules.Finalize();
  EXPECT_EQ(nullptr, TGraphicFormats::FindFileFormat("gif"));
}

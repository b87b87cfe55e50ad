# The engine, as the target hwskin_irrlicht. Its headers are not ours: keep
# their warnings out of our build. A static engine (as
# scripts/windows-build.sh builds it for Windows) is told so by
# _IRR_STATIC_LIB_, and the system libraries it calls are linked with it.
# The engine's headers also read the definitions it was built with
# (IRRLICHT_DEFINITIONS): a MinGW build has Direct3D 9 only with
# IRR_COMPILE_WITH_DX9_DEV_PACK, and without it the headers tell the program
# that the driver is missing.
find_path(IRRLICHT_INCLUDE_DIR irrlicht.h PATH_SUFFIXES irrlicht REQUIRED)
find_library(IRRLICHT_LIBRARY Irrlicht REQUIRED)
option(IRRLICHT_STATIC "The engine is a static library" OFF)
set(IRRLICHT_DEFINITIONS "" CACHE STRING "Compile definitions the engine was built with")
add_library(hwskin_irrlicht INTERFACE)
target_include_directories(hwskin_irrlicht SYSTEM INTERFACE ${IRRLICHT_INCLUDE_DIR})
target_link_libraries(hwskin_irrlicht INTERFACE ${IRRLICHT_LIBRARY})
target_compile_definitions(hwskin_irrlicht INTERFACE ${IRRLICHT_DEFINITIONS})
if(IRRLICHT_STATIC)
  target_compile_definitions(hwskin_irrlicht INTERFACE _IRR_STATIC_LIB_)
  if(WIN32)
    set(ZLIB_USE_STATIC_LIBS ON)
    find_package(ZLIB REQUIRED)
    target_link_libraries(hwskin_irrlicht INTERFACE ZLIB::ZLIB OpenGL::GL gdi32 winmm user32)
    # A library that names OpenGL before the engine would leave the static
    # engine's calls to it unresolved: the system libraries also end every
    # link line.
    if(MINGW)
      string(APPEND CMAKE_CXX_STANDARD_LIBRARIES " -lopengl32 -lgdi32 -lwinmm -luser32")
    endif()
  endif()
endif()

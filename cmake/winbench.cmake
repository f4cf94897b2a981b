# The Windows side of the benchmarks: a program that times vantrel.exe and Wine's Notepad from outside.
add_executable(vantrel_winbench tests/winbench/winbench.cpp tests/e2e/driver.cpp)
target_include_directories(vantrel_winbench PRIVATE tests/e2e tests/winbench)
target_compile_definitions(vantrel_winbench PRIVATE WIN32_LEAN_AND_MEAN NOMINMAX)
target_link_libraries(vantrel_winbench PRIVATE user32 gdi32 kernel32)
add_dependencies(vantrel_winbench vantrel)

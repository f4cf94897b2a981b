# The Windows side of the benchmarks: a program that times and weighs vantrel.exe and Wine's Notepad from outside,
# and the floor program, the least work a load and a rewrite need, run under Wine beside them.
add_executable(vantrel_winbench tests/winbench/winbench.cpp tests/winbench/keys.cpp tests/winbench/screen.cpp
  tests/winbench/process_memory.cpp tests/e2e/driver.cpp)
target_include_directories(vantrel_winbench PRIVATE tests/e2e tests/winbench src)
target_compile_definitions(vantrel_winbench PRIVATE WIN32_LEAN_AND_MEAN NOMINMAX)
target_link_libraries(vantrel_winbench PRIVATE user32 gdi32 kernel32 psapi)
add_dependencies(vantrel_winbench vantrel vantrel_floor)

add_executable(vantrel_floor tests/winbench/floor.c)
target_compile_options(vantrel_floor PRIVATE -O2)
target_link_libraries(vantrel_floor PRIVATE psapi)

# Skip and boot-area schemes: their sector codes on one page and the page hand-over
# of a refreshed region page.
nandalg_add_bench(skip_boot_bench SOURCES skip_boot_bench.cpp LIBS nand_module)

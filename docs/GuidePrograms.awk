# Writes each program of the guide (a ```cpp block right after "<!-- compile: NAME -->") to
# DIR/NAME.cpp.new and prints the names, separated by ";".
/^<!-- compile: [a-z]+ -->$/ { name = $3; next }
name != "" && /^```cpp$/ { out = dir "/" name ".cpp.new"; inblock = 1; printf "" > out; next }
inblock && /^```$/ { close(out); inblock = 0; names = names sep name; sep = ";"; name = ""; next }
inblock { print > out; next }
{ name = "" }
END { printf "%s", names }

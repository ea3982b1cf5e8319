# cmake -DINPUT=file -DOUTPUT=file.inc -P EmbedBytes.cmake: the bytes of INPUT as a list of C
# integer literals ("0x89,0x50,..."), to be #included in an array initialiser, so a program
# carries the file in itself instead of looking for it at run time.
file(READ "${INPUT}" hex HEX)
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
string(REGEX REPLACE "(([^,]*,){16})" "\\1\n" bytes "${bytes}")
file(WRITE "${OUTPUT}.tmp" "${bytes}\n")
file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.tmp")

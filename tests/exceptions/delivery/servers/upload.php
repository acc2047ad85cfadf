<?php
// What PHP made of a multipart upload: each field of $_POST as "name=value", each entry
// of $_FILES as "field|name|type|size|error", its content copied beside as "php-<field>".
$folder = $_SERVER['CAPTURE_FOLDER'];
$lines = '';
foreach ($_POST as $name => $value) {
    $lines .= "$name=$value\n";
}
foreach ($_FILES as $field => $file) {
    $lines .= "$field|{$file['name']}|{$file['type']}|{$file['size']}|{$file['error']}\n";
    if ($file['error'] === UPLOAD_ERR_OK) {
        move_uploaded_file($file['tmp_name'], "$folder/php-$field");
    }
}
file_put_contents("$folder/php-upload.txt", $lines);
echo "stored";
